// The Stream rows as scripts use them on blobs and files: raw byte arrays,
// typed forms, value records and arrays of them, text, copies between
// streams, printf, and the messages of every checking wrapper.
#include <gtest/gtest.h>

#include <string>

#include "tests/corelib/support/CoreScripts.h"

using CoreScriptsTest::CoreScripts;

namespace {

// The pointers are not copied, so a body built with c_str() on a temporary string is good only
// until the expectCases call that holds it ends. Such rows cannot be moved into a table that
// outlives the call.
struct Case {
    const char *body;    // main's body; main returns a string
    // A leading single quote marks a string that main returned, quotes included. Any other text is
    // looked for inside the output. It must not be empty, because an empty text is found in every
    // output and the row would pass whatever happened.
    const char *result;  // main's result, or a text the failure printed
};

// The rows run in order on the one CoreScripts object. The checks are EXPECT, so a failing row is
// reported with its script body and the rows after it still run.
void expectCases(CoreScripts &scripts, std::initializer_list<Case> cases) {
    for (const Case &c : cases) {
        const std::string got = scripts.runMain(c.body);
        // For example, '2 2 1 2' with its quotes must match the whole answer, while
        // "Stream::read(): bad size -1\n" only has to occur somewhere in it.
        if (c.result[0] == '\'') {
            EXPECT_EQ(got, c.result) << c.body;
        } else {
            // The message may stand among other output, so only its presence is checked. A script
            // that wrongly succeeds fails here too, since its empty return value does not contain
            // the message.
            EXPECT_NE(got.find(c.result), std::string::npos) << c.body << "\n" << got;
        }
    }
}

// read answers the bytes read and leaves the array that long; write sizes
// the caller's array to its count first.
TEST(StreamClass, RawBytesResizeTheArrays) {
    CoreScripts scripts;
    // In the first row the short 0x0201 lies in the blob as 01 02. Asking for 4 bytes finds 2, so
    // the array shrinks from 5 elements to 2. In the second, writing 4 from (7, 8) first grows the
    // array with zeros, which gives 07080000. In the third, six elements are cut to four before
    // the write, so the caller loses the last two.
    expectCases(scripts, {
        {"Blob b = new Blob(); b.writeShort(0x0201); b.seekSet(0); int a[5];"
         " int n = b.read(a, 4); return format(\"%d %d %d %d\", n, a.size(), a[0], a[1]);",
         "'2 2 1 2'"},
        {"Blob b = new Blob(); int a[2] = (7, 8); int n = b.write(a, 4);"
         " return format(\"%d %d %s\", n, a.size(), bytes(b));",
         "'4 4 07080000'"},
        {"Blob b = new Blob(); int a[6] = (1, 2, 3, 4, 5, 0x1ff); b.write(a, 4);"
         " return format(\"%d %s\", a.size(), bytes(b));",
         "'4 01020304'"},
        {"Blob b = new Blob(); int a[1] = (vec3(1, 2, 3)); b.write(a, 1); return \"\";",
         "Variable::getIntSafe(): can't convert vec3 to int"},
        {"Blob b = new Blob(); int m[] = (\"a\": 1); b.read(m, 1); return \"\";",
         "UserArray::getVector(): is not a vector array\n"},
        // Sizes are byte counts: a negative one is refused before anything moves.
        {"Blob b = new Blob(); int a[0]; b.read(a, -1); return \"\";", "Stream::read(): bad size -1\n"},
        {"Blob b = new Blob(); int a[3]; b.write(a, -2); return \"\";", "Stream::write(): bad size -2\n"},
        {"Blob b = new Blob(); Blob c = new Blob(); b.readStream(c, -3); return \"\";",
         "Stream::readStream(): bad size -3\n"},
        {"Blob b = new Blob(); Blob c = new Blob(); b.writeStream(c, -4); return \"\";",
         "Stream::writeStream(): bad size -4\n"},
    });
}

// Reading back with the other signedness shows how the same bytes are widened. Any change to a
// typed row has to keep both the byte count and the sign.
TEST(StreamClass, TypedFormsAndByteOrders) {
    CoreScripts scripts;
    // The bytes ff ff read as -1 signed and 65535 unsigned, and the byte 200 reads as 200 - 256 =
    // -56 until seekCur(-1) steps back to read it unsigned. Byte order 7 is kept as given and
    // writes the most significant byte first. An unsigned int of all ones comes back as -1,
    // because the script's int is signed.
    expectCases(scripts, {
        {"Blob b = new Blob(); b.writeUChar(0xff); b.writeUChar(0xff); b.writeUChar(200); b.seekSet(0);"
         " int s = b.readShort(); b.seekSet(0); int u = b.readUShort(); int c = b.readChar(); b.seekCur(-1);"
         " int uc = b.readUChar(); return format(\"%d %d %d %d\", s, u, c, uc);",
         "'-1 65535 -56 200'"},
        {"Blob b = new Blob(); b.setByteOrder(7); b.writeInt(0x01020304); b.writeShort(0x0506);"
         " return format(\"%d %s\", b.getByteOrder(), bytes(b));",
         "'7 010203040506'"},
        {"Blob b = new Blob(); b.writeUInt(-1); b.writeInt2(-70); b.writeUInt2(300); b.seekSet(0);"
         " int u = b.readUInt(); int i2 = b.readInt2(); int u2 = b.readUInt2(); return format(\"%d %d %d\", u, i2, u2);",
         "'-1 -70 300'"},
        // readMat44 is three rows of four, row by row; the last row becomes 0 0 0 1.
        {"Blob b = new Blob(); for (int i = 0; i < 12; i++) b.writeFloat(i); b.seekSet(0);"
         " mat4 m = b.readMat44(); Blob c = new Blob(); c.writeMat4(m); c.seekSet(0); string s = \"\";"
         " for (int i = 0; i < 16; i++) s += format(\" %g\", c.readFloat()); return s;",
         "' 0 4 8 0 1 5 9 0 2 6 10 0 3 7 11 1'"},
        {"Blob b = new Blob(); for (int i = 0; i < 12; i++) b.writeFloat(i); b.seekSet(0);"
         " Blob c = new Blob(); c.writeMat44(b.readMat44()); return format(\"%d\", bytes(c) == bytes(b));",
         "'1'"},
        {"Blob b = new Blob(); b.writeVec3(vec3(1, 2, 3)); b.writeDVec2(dvec2(4, 5)); b.seekSet(0);"
         " vec3 v = b.readVec3(); dvec2 d = b.readDVec2(); return format(\"%g %g %g %g\", v.x, v.z, d.x, d.y);",
         "'1 3 4 5'"},
        // A short read leaves zeros and sets the error flag.
        {"Blob b = new Blob(); b.writeShort(1); b.seekSet(0); int v = b.readInt();"
         " return format(\"%d %d\", v, b.isError());",
         "'1 1'"},
    });
}

// The bytes of an array carry no element count and no mark for vector or map. The reader goes on
// to the end of the data, and the kind of the destination array decides whether records are taken
// singly or in pairs.
TEST(StreamClass, ValueRecordsAndArraysOfThem) {
    CoreScripts scripts;
    // In the first row, 5 is tag 00 and then 05000000, or 00000005 once the order is STREAM_MSB.
    // The text "ab" is tag 10, length 3 with its closing zero, then 61 62 00. The tag is read as a
    // signed byte, so 255 is reported as -1. Reading into a map drops its old entries: "z" is gone
    // and check answers its default, -1.
    expectCases(scripts, {
        {"Blob b = new Blob(); b.writeVariable(5); b.setByteOrder(STREAM_MSB); b.writeVariable(5);"
         " b.writeVariable(\"ab\"); return bytes(b);",
         "'0005000000000000000510036162" "00'"},
        {"Blob b = new Blob(); b.writeVariable(vec3(1, 2, 3)); b.seekSet(0); vec3 v = b.readVariable();"
         " return format(\"%d %g %g %g\", b.getSize(), v.x, v.y, v.z);",
         "'13 1 2 3'"},
        {"Blob b = new Blob(); string t = typeof(b.readVariable()); return format(\"%s %d\", t, b.isError());",
         "'int 1'"},
        {"Blob b = new Blob(); b.writeUChar(255); b.seekSet(0); b.readVariable(); return \"\";",
         "Stream::readVariable(): unknown type of variable (-1)\n"},
        // Map entries in key order: key record, value record.
        {"Blob b = new Blob(); int m[] = (\"b\": 2, \"a\": 1); b.writeArray(m); return bytes(b);",
         "'10026100000100000010026200000200000" "0'"},
        {"Blob b = new Blob(); int m[] = (\"b\": 2, \"a\": 1); b.writeArray(m); b.seekSet(0);"
         " int back[] = (\"z\": 9); b.readArray(back);"
         " return format(\"%d %d %d %d\", back.size(), back[\"a\"], back[\"b\"], back.check(\"z\", -1));",
         "'2 1 2 -1'"},
        {"Blob b = new Blob(); int a[4] = (1, 2.5f, \"x\", ivec2(3, 4)); b.writeArray(a); b.seekSet(0);"
         " int back[1]; b.readArray(back); return format(\"%d %s %s %s\", back.size(), typeof(back[1]),"
         " back[2], typeof(back[3]));",
         "'4 float x ivec2'"},
        // A record that cannot be written ends writeArray with 0 after its tag.
        {"Blob b = new Blob(); int a[1]; a[0] = new Blob(); b.writeArray(a); return \"\";",
         "Stream::writeVariable(): unknown type of argument (Blob)\n"},
    });
}

// On a file the end shows only after a read met it: one extra int 0 in a
// vector array, one entry 0 to 0 in a map array, and then the loop stops.
TEST(StreamClass, ReadArrayOnAFileReadsOneRecordPastTheEnd) {
    CoreScripts scripts;
    // Both rows use this one path. Each opens it with "wb", which empties it, so the second row
    // does not see the records of the first.
    const std::string file = scripts.path("records.bin");
    // The file is closed before it is opened again for reading, so that buffered records reach it.
    // Two records come back as three elements, the last an int. The map written as 3 to 5 comes
    // back with two entries, 3 to 5 and 0 to 0, and the size of 2 also shows that the old entry
    // for 9 is gone.
    expectCases(scripts, {
        {("File f = new File(\"" + file + "\", \"wb\"); int a[2] = (1, \"x\"); f.writeArray(a); f.close();"
          " f.open(\"" + file + "\", \"rb\"); int back[0]; f.readArray(back);"
          " return format(\"%d %d %s %s\", back.size(), back[0], back[1], typeof(back[2]));").c_str(),
         "'3 1 x int'"},
        {("File f = new File(\"" + file + "\", \"wb\"); int m[] = (3: 5); f.writeArray(m); f.close();"
          " f.open(\"" + file + "\", \"rb\"); int back[] = (9: 1); f.readArray(back);"
          " return format(\"%d %d %d\", back.size(), back[3], back[0]);").c_str(),
         "'2 5 0'"},
    });
}

// Each reader continues where the one before it stopped, so the order of the calls in a body is
// part of what is checked.
TEST(StreamClass, TextAndCopiesBetweenStreams) {
    CoreScripts scripts;
    // readToken strips the quotes and keeps the space inside them. readLine keeps the leading
    // spaces and the newline but drops the carriage return. writeString puts a four-byte length
    // before the text and writeString2 a one-byte one here, both counting the closing zero. In the
    // copy row, readStream moves "bcd" from position 1, then writeStream asks for 10 bytes and
    // gets the remaining "ef", so the counts are 3 and 2.
    expectCases(scripts, {
        {"Blob b = new Blob(); b.puts(\"one \\\"two three\\\"  four\\r\\nline\"); b.seekSet(0);"
         " string t1 = b.readToken(); string t2 = b.readToken(); string l = b.readLine(); string rest = b.gets();"
         " return t1 + \"|\" + t2 + \"|\" + l + \"|\" + rest;",
         "'one|two three|  four\n|line'"},
        {"Blob b = new Blob(); b.writeString(\"ab\"); b.writeString2(\"cd\"); b.seekSet(0);"
         " string x = b.readString(); return x + b.readString2() + \" \" + bytes(b);",
         "'abcd 0300000061620003636400'"},
        {"Blob b = new Blob(); b.puts(\"abcdef\"); b.seekSet(1); Blob c = new Blob();"
         " int n = b.readStream(c, 3); int m = c.writeStream(b, 10); return format(\"%d %d %s\", n, m, bytes(c));",
         "'3 2 6263646566'"},
        {"Blob b = new Blob(); b.readStream(0, 1); return \"\";",
         "Stream::readStream(): destination stream is not opened\n"},
        {"Blob b = new Blob(); b.writeStream(new File(), 1); return \"\";",
         "Stream::write(): source stream is not opened\n"},
    });
}

// A format that is no literal takes only the values its own call pushed.
TEST(StreamClass, PrintfFormatsIntoTheStream) {
    CoreScripts scripts;
    // The surplus 6 in the first row is ignored. In the second, the 7 already waiting as max's
    // first argument must not fill the missing second %d, so the call fails instead of printing a
    // wrong value.
    expectCases(scripts, {
        {"Blob b = new Blob(); int r = b.printf(\"%d-%s\", 4, \"x\"); string f = \"[%d]\"; b.printf(f, 5, 6);"
         " b.seekSet(0); return format(\"%d %s\", r, b.gets());",
         "'1 4-x[5]'"},
        {"Blob b = new Blob(); string f = \"%d %d\"; int r = max(7, b.printf(f, 1)); return \"\";",
         "InterpreterFormatFunction(): bad arguments for \"%d %d\" string\n"},
        {"File f = new File(); f.printf(\"x\"); return \"\";", "Stream::printf(): stream is not opened\n"},
    });
}

// Every checking wrapper refuses a closed file before touching it; the
// member rows answer zeros.
TEST(StreamClass, ClosedFilesAreRefusedByEveryWrapper) {
    CoreScripts scripts;
    const struct {
        // The call is pasted into a body that declares only a closed file f and a one-element
        // array a, so it can use no other names.
        const char *call;
        // This names the function that does the check, which need not be the one called:
        // writeStream reports itself as Stream::write().
        const char *message;
    } rows[] = {
        {"f.gets()", "Stream::gets(): stream is not opened\n"},
        {"f.puts(\"x\")", "Stream::puts(): stream is not opened\n"},
        {"f.read(a, 1)", "Stream::read(): stream is not opened\n"},
        {"f.readArray(a)", "Stream::readArray(): stream is not opened\n"},
        {"f.readChar()", "Stream::readChar(): stream is not opened\n"},
        {"f.readLine()", "Stream::readLine(): stream is not opened\n"},
        {"f.readStream(new Blob(), 1)", "Stream::readStream(): stream is not opened\n"},
        {"f.readString()", "Stream::readString(): stream is not opened\n"},
        {"f.readString2()", "Stream::readString2(): stream is not opened\n"},
        {"f.readToken()", "Stream::readToken(): stream is not opened\n"},
        {"f.readUChar()", "Stream::readUChar(): stream is not opened\n"},
        {"f.readVariable()", "Stream::readVariable(): stream is not opened\n"},
        {"f.write(a, 1)", "Stream::write(): stream is not opened\n"},
        {"f.writeArray(a)", "Stream::writeArray(): stream is not opened\n"},
        {"f.writeChar(1)", "Stream::writeChar(): stream is not opened\n"},
        {"f.writeStream(new Blob(), 1)", "Stream::write(): stream is not opened\n"},
        {"f.writeString(\"x\")", "Stream::writeString(): stream is not opened\n"},
        {"f.writeString2(\"x\")", "Stream::writeString2(): stream is not opened\n"},
        {"f.writeUChar(1)", "Stream::writeUChar(): stream is not opened\n"},
        {"f.writeVariable(1)", "Stream::writeVariable(): stream is not opened\n"},
    };
    for (const auto &row : rows) {
        // Each call gets a main of its own, because the failure ends the script and a second call
        // in the same body would not be reached.
        const std::string got = scripts.runMain(std::string("File f = new File(); int a[1]; ") + row.call + "; return \"\";");
        EXPECT_NE(got.find(row.message), std::string::npos) << row.call << "\n" << got;
    }
    // These calls raise no error, so one body can hold them all and its answer is compared whole.
    // A failed readVec3 still gives a vec3, not an int 0.
    EXPECT_EQ(scripts.runMain("File f = new File(); int o = f.isOpened(); int a = f.isAvailable(); int w = f.writeInt(1);"
                              " int r = f.readInt(); string v = typeof(f.readVec3());"
                              " return format(\"%d %d %d %d %s\", o, a, w, r, v);"),
              "'0 0 0 0 vec3'");
}

}  // namespace
