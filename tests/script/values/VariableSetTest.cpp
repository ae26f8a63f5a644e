// Assignment: typed setters, copies, type defaults and null references of a class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "script/values/Variable.h"
#include "support/RuntimeDouble.h"
#include "tests/script/support/ObjectProbe.h"

using namespace Orvanel;
using namespace Orvanel::TestDouble;

// The native class of the reference tests; outside any namespace so that
// messages name it plainly.
struct Widget {
    int value = 0;
};

namespace {

// Entry i holds i + 0.5, from 0.5 in the first to 11.5 in the twelfth. All differ and none is 0,
// so a lost or swapped entry shows.
Palette rainbow() {
    Palette p;
    for (int i = 0; i < 12; i++) p[i] = 0.5f + static_cast<float>(i);
    return p;
}

// Forty hexadecimal digits fill five 32-bit words; the last word, 0x01234567, is checked on its
// own in the table below.
OGUID sampleGuid() {
    OGUID guid;
    guid.setString("00112233445566778899aabbccddeeff01234567");
    return guid;
}

// Values run from -3 to 12 in whole steps, exact in a float, so copies can be compared byte by
// byte.
Math::mat4 countingMat4() {
    Math::mat4 m;
    for (int i = 0; i < 16; i++) m[i] = static_cast<float>(i) - 3.0f;
    return m;
}

// Twelve doubles in quarter steps from 0 to 2.75, exact in binary; together they are the 96 bytes
// compared below.
Math::dmat4 countingDMat4() {
    Math::dmat4 m;
    for (int i = 0; i < 12; i++) m[i] = i * 0.25;
    return m;
}

// One value of every type that has a setter, and how to check it.
struct TypedCase {
    const char *name;
    Variable::Type type;
    // True where the setter keeps its value in a separate data cell, as for the double vectors,
    // the matrices, the GUID and the palette. A string is false here because it has its own object
    // instead.
    bool usesCell;
    // set and holds belong together: what set stores, holds reads back through the checked getter.
    // Tests call holds again after copies and overwrites to see that the value survived.
    std::function<void(Variable &)> set;
    std::function<bool(Variable &)> holds;
};

// Built anew on each call, so a test may hold its own list. A new type with a setter belongs here,
// and the tests that loop over the list then cover it.
std::vector<TypedCase> typedCases() {
    return {
        {"int", Variable::INT, false, [](Variable &v) { v.setInt(-42); },
         [](Variable &v) { return v.getIntSafe() == -42; }},
        {"long", Variable::LONG, false, [](Variable &v) { v.setLong(int64_t(1) << 40); },
         [](Variable &v) { return v.getLongSafe() == int64_t(1) << 40; }},
        {"float", Variable::FLOAT, false, [](Variable &v) { v.setFloat(0.5f); },
         [](Variable &v) { return v.getFloatSafe() == 0.5f; }},
        {"double", Variable::DOUBLE, false, [](Variable &v) { v.setDouble(-2.25); },
         [](Variable &v) { return v.getDoubleSafe() == -2.25; }},
        {"vec2", Variable::VEC2, false, [](Variable &v) { v.setVec2({{{1, 2}}}); },
         [](Variable &v) { return v.getVec2Safe().x == 1 && v.getVec2Safe().y == 2; }},
        {"vec3", Variable::VEC3, false, [](Variable &v) { v.setVec3({{{1, 2, 3, 0}}}); },
         [](Variable &v) { return v.getVec3Safe().z == 3; }},
        {"vec4", Variable::VEC4, false, [](Variable &v) { v.setVec4({{{1, 2, 3, 4}}}); },
         [](Variable &v) { return v.getVec4Safe().w == 4; }},
        {"ivec2", Variable::IVEC2, false, [](Variable &v) { v.setIVec2({{{-1, 9}}}); },
         [](Variable &v) { return v.getIVec2Safe().x == -1 && v.getIVec2Safe().y == 9; }},
        {"ivec3", Variable::IVEC3, false, [](Variable &v) { v.setIVec3({{{4, 5, 6, 0}}}); },
         [](Variable &v) { return v.getIVec3Safe().z == 6; }},
        {"ivec4", Variable::IVEC4, false, [](Variable &v) { v.setIVec4({{{4, 5, 6, 7}}}); },
         [](Variable &v) { return v.getIVec4Safe().w == 7; }},
        {"quat", Variable::QUAT, false, [](Variable &v) { v.setQuat({{{0.5f, 0, 0, 0.5f}}}); },
         [](Variable &v) { return v.getQuatSafe().x == 0.5f && v.getQuatSafe().w == 0.5f; }},
        {"dvec2", Variable::DVEC2, true, [](Variable &v) { v.setDVec2({{{1.5, -1.5}}}); },
         [](Variable &v) { return v.getDVec2Safe().y == -1.5; }},
        {"dvec3", Variable::DVEC3, true, [](Variable &v) { v.setDVec3({{{1, 2, 3.5, 0}}}); },
         [](Variable &v) { return v.getDVec3Safe().z == 3.5; }},
        {"dvec4", Variable::DVEC4, true, [](Variable &v) { v.setDVec4({{{1, 2, 3, 4.5}}}); },
         [](Variable &v) { return v.getDVec4Safe().w == 4.5; }},
        {"mat4", Variable::MAT4, true, [](Variable &v) { v.setMat4(countingMat4()); },
         [](Variable &v) { return memcmp(v.getMat4Safe().m, countingMat4().m, 64) == 0; }},
        {"dmat4", Variable::DMAT4, true, [](Variable &v) { v.setDMat4(countingDMat4()); },
         [](Variable &v) { return memcmp(v.getDMat4Safe().m, countingDMat4().m, 96) == 0; }},
        {"guid", Variable::GUID, true, [](Variable &v) { v.setGUID(sampleGuid()); },
         [](Variable &v) {
             // The text form and the fifth word are compared separately, so the check does not
             // rest on the text alone.
             return strcmp(v.getGUIDSafe().getFileSystemString(), sampleGuid().getFileSystemString()) == 0 &&
                    v.getGUIDSafe().getWords()[4] == 0x01234567u;
         }},
        {"palette", Variable::PALETTE, true, [](Variable &v) { v.setPalette(rainbow()); },
         [](Variable &v) {
             // A named object is needed because memcmp() takes an address.
             Palette expected = rainbow();
             return memcmp(&v.getPaletteSafe(), &expected, sizeof(Palette)) == 0;
         }},
        {"string", Variable::STRING, false, [](Variable &v) { v.setString("text"); },
         [](Variable &v) { return strcmp(v.getStringSafe(), "text") == 0; }},
    };
}

TEST(VariableSetTest, EverySetterStoresItsTagAndPayload) {
    for (const TypedCase &c : typedCases()) {
        SCOPED_TRACE(c.name);
        Variable v;
        c.set(v);
        EXPECT_EQ(v.type, c.type);
        EXPECT_TRUE(c.holds(v));
        // On a fresh Variable, side storage may appear only where the type needs it: a data cell
        // for the wide types, a text object for a string, neither for an int.
        EXPECT_EQ(v.data != nullptr, c.usesCell);
        EXPECT_EQ(v.string != nullptr, c.type == Variable::STRING);
    }
}

// Every pair of types in turn on one value: each value reads back, and side
// storage once taken stays attached.
TEST(VariableSetTest, SettersOverwriteEachOtherAndKeepSideStorage) {
    // With 19 cases this gives 361 pairs, including each type over itself, so a setter is also
    // tried on storage that already fits.
    std::vector<TypedCase> cases = typedCases();
    for (const TypedCase &first : cases) {
        for (const TypedCase &second : cases) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            Variable v;
            first.set(v);
            // Both pointers are read before the second setter and are null where the first type
            // took no such storage; the checks below then apply only to what was there.
            Variable::Data *cell = v.data;
            VariableText *text = v.string;
            second.set(v);
            EXPECT_EQ(v.type, second.type);
            EXPECT_TRUE(second.holds(v));
            if (cell) {
                EXPECT_EQ(v.data, cell);
            }
            if (text) {
                EXPECT_EQ(v.string, text);
            }
        }
    }
}

TEST(VariableSetTest, CopyOfEveryTypeIsEqualAndSharesNoStorage) {
    for (const TypedCase &c : typedCases()) {
        SCOPED_TRACE(c.name);
        Variable source;
        c.set(source);
        Variable copy(source);
        Variable assigned;
        // Starts with a text, so the assignment has to replace an earlier value, unlike the copy
        // constructor above.
        assigned.setString("previous");
        assigned = source;
        for (Variable *v : {&copy, &assigned}) {
            EXPECT_EQ(v->type, c.type);
            EXPECT_TRUE(c.holds(*v));
            if (source.data) {
                // Two values on one cell would change together and give it back twice.
                EXPECT_NE(v->data, source.data);
            }
            if (source.string) {
                // Only the text objects must differ here. The bytes of a long text may still be
                // shared between them, as the tests of long texts show.
                EXPECT_NE(v->string, source.string);
            }
        }
        EXPECT_TRUE(c.holds(source));
    }
}

TEST(VariableSetTest, ChangingACopiedPaletteLeavesTheSourceAlone) {
    Variable source;
    source.setPalette(rainbow());
    Variable copy(source);
    // Takes the palette by value, so changing rose does not reach into the copy's cell before
    // setPalette() stores it.
    Palette changed = copy.getPaletteSafe();
    changed.rose = -1.0f;
    copy.setPalette(changed);
    EXPECT_EQ(copy.getPaletteSafe().rose, -1.0f);
    EXPECT_EQ(copy.getPaletteSafe().red, 0.5f);
    // rose is the last of the twelve entries, 11 + 0.5 in the source, while the copy now has -1
    // there.
    EXPECT_EQ(source.getPaletteSafe().rose, 11.5f);
}

// A long copy shares the text; an append to either leaves the other's alone.
TEST(VariableSetTest, LongCopySharesTheTextUntilEitherChanges) {
    Variable source;
    source.setString(std::string(1000, 'q').c_str());
    Variable target;
    target.setString("inline");
    // The text object's own buffer holds 32 bytes, which is 31 characters and the closing NUL.
    EXPECT_EQ(target.string->getCapacity(), 32);
    target.set(source);
    // These are char pointers, so the comparison is of addresses: equal means that the 1000 bytes
    // were shared and not copied.
    EXPECT_EQ(target.getStringSafe(), source.getStringSafe());
    EXPECT_EQ(target.string->size(), 1000);
    Variable tail;
    tail.setString("!");
    target.add(tail);
    // Source and destination are the same value, so the text to append must stay readable while
    // the buffer grows. The target was extended by "!" just before and must not see this change.
    source.add(source);
    EXPECT_EQ(std::string(target.getStringSafe()), std::string(1000, 'q') + "!");
    EXPECT_EQ(std::string(source.getStringSafe()), std::string(2000, 'q'));
    Variable index, bang;
    index.setInt(0);
    bang.setInt('!');
    target.setElement(index, bang);
    EXPECT_EQ(target.getStringSafe()[0], '!');
    EXPECT_EQ(source.getStringSafe()[0], 'q');
}

// A long part of a long text shares its bytes; appends to the part or to
// the text, a byte written and a part that is cut off at its end (no NUL
// after it) each leave every other holder's text as it was.
TEST(VariableSetTest, LongPartSharesTheTextAndEveryHolderKeepsItsOwn) {
    std::string digits;
    // The character at position i is the digit i % 10, so a part that starts at the wrong place
    // does not match.
    for (int i = 0; i < 300; i++) digits += static_cast<char>('0' + i % 10);
    Variable source;
    source.setString(digits.c_str());
    Variable tail;
    ASSERT_TRUE(tail.setStringPart(source, 100, 200));
    // An address inside the source's block proves that no bytes were copied for the part.
    EXPECT_EQ(tail.string->get(), source.string->get() + 100);
    EXPECT_EQ(std::string(tail.getStringSafe()), digits.substr(100));
    Variable middle;
    // The start counts from the beginning of tail, not of the block: 20 within tail is 100 + 20 =
    // 120 within source.
    ASSERT_TRUE(middle.setStringPart(tail, 20, 100));
    EXPECT_EQ(middle.string->get(), source.string->get() + 120);
    // The middle part has no NUL after it: asked as C text it is copied.
    EXPECT_EQ(std::string(middle.getStringSafe()), digits.substr(120, 100));
    // Reading it as C text moved the part to bytes of its own. In the shared block the next byte
    // is a digit, and a reader looking for the NUL would run on to position 300.
    EXPECT_NE(middle.string->get(), source.string->get() + 120);
    Variable bang;
    bang.setString("!");
    // tail ends where the shared text ends, so writing "!" in place would put it over the source's
    // closing NUL.
    tail.add(bang);
    source.add(source);
    EXPECT_EQ(std::string(tail.getStringSafe()), digits.substr(100) + "!");
    EXPECT_EQ(std::string(source.getStringSafe()), digits + digits);
    // The part as its own source, then a byte written into it.
    ASSERT_TRUE(tail.setStringPart(tail, 100, 101));
    // Before the call tail held 200 digits and "!", 201 characters. Its part from 100, 101 long,
    // is the digits from position 200 on and the "!".
    EXPECT_EQ(std::string(tail.getStringSafe()), digits.substr(200) + "!");
    Variable index, letter;
    index.setInt(0);
    letter.setInt('x');
    Variable copy;
    copy.set(tail);
    // The copy was taken from tail just before and is long enough to share its text, so the write
    // must separate the two first: tail begins with "x" and the copy keeps its digit.
    tail.setElement(index, letter);
    EXPECT_EQ(std::string(tail.getStringSafe()), "x" + digits.substr(201) + "!");
    EXPECT_EQ(std::string(copy.getStringSafe()), digits.substr(200) + "!");
    // Alone in its block, a part empties and grows again from the block's start.
    Variable alone;
    {
        // The text goes at the end of this block, and the part has to keep the shared bytes alive
        // on its own.
        Variable text;
        text.setString(digits.c_str());
        ASSERT_TRUE(alone.setStringPart(text, 200, 100));
    }
    alone.add(bang);
    EXPECT_EQ(std::string(alone.getStringSafe()), digits.substr(200) + "!");
    // This empties the text; it is not a question about it. The append that follows must then
    // start from nothing and not from where the part used to begin.
    alone.string->empty();
    alone.add(bang);
    EXPECT_STREQ(alone.getStringSafe(), "!");
}

// Parts that are copied instead, leaving the target as it was: short ones,
// ones outside the text, small ones of a large block, texts with a NUL (read
// up to it, they end before the part) and values that are no text. Shared
// at the text's own level, a part after the block's first NUL has none.
TEST(VariableSetTest, PartIsNotSharedWhereACopyIsCheaperOrRequired) {
    std::string longText(1000, 'a');
    Variable text;
    text.setString(longText.c_str());
    Variable big;
    big.setString(std::string(100000, 'z').c_str());
    Variable withNul;
    // The length is given because a C string would stop at the first NUL: 10 letters, the NUL at
    // position 10 and 300 more letters make 311.
    withNul.setString(String((std::string(10, 'b') + '\0' + std::string(300, 'c')).c_str(), 311));
    Variable number;
    number.setInt(5);
    // The pairs sit close to the limits: 31 characters are too short and 32 are enough; 500 + 501
    // passes the end of 1000 and 400 + 600 just meets it. Of the 100000 characters, a part of 2000
    // is refused and one of 3000 is shared.
    const struct {
        const Variable *source;
        int64_t start, count;
        bool shared;
    } cases[] = {
        {&text, 0, 31, false},     {&text, 0, 32, true},      {&text, -1, 600, false},  {&text, 500, 501, false},
        {&text, 400, 600, true},   {&big, 10, 2000, false},   {&big, 10, 3000, true},   {&withNul, 0, 300, false},
        {&withNul, 11, 300, false}, {&number, 0, 40, false},
    };
    for (const auto &c : cases) {
        Variable target;
        // The 7 marks the target: after a refusal both the tag and the number must still be there,
        // so a caller can go on to make a copy.
        target.setInt(7);
        EXPECT_EQ(target.setStringPart(*c.source, c.start, c.count), c.shared) << c.start << " " << c.count;
        if (c.shared) {
            EXPECT_EQ(target.type, Variable::STRING);
            EXPECT_EQ(target.string->size(), c.count);
            EXPECT_EQ(target.string->get(), c.source->string->get() + c.start);
            EXPECT_TRUE(target.string->withoutNul());
        } else {
            EXPECT_EQ(target.type, Variable::INT);
            EXPECT_EQ(target.scalar.i, 7);
        }
    }
    Variable after, across;
    after.setString("x");
    across.setString("x");
    // Calls the text object directly, where a NUL in the block does not prevent sharing as it does
    // in setStringPart(). Position 11 is the first after the NUL, so the part is free of it; the
    // part from 0 contains it.
    ASSERT_TRUE(after.string->sharePart(*withNul.string, 11, 300));
    ASSERT_TRUE(across.string->sharePart(*withNul.string, 0, 300));
    EXPECT_TRUE(after.string->withoutNul());
    EXPECT_FALSE(across.string->withoutNul());
    EXPECT_EQ(std::string(after.getStringSafe()), std::string(300, 'c'));
}

// Every text length around the own buffer's edge (31 bytes fit, 32 do not),
// NULs inside, copied over every kind of target: the copy holds the text,
// and an append to either side afterwards leaves the other as it was.
TEST(VariableSetTest, TextCopyOverAnyTargetStaysApartFromItsSource) {
    std::vector<std::string> texts = {"", "w", std::string(30, 'a'), std::string(31, 'b'), std::string(32, 'c'),
                                      std::string(33, 'd'), std::string(500, 'e')};
    // Puts the NUL in the middle: at position 2 of 5, 15 of 31, 16 of 32 and 150 of 300. A copy
    // that stops at the NUL would come out too short.
    for (size_t length : {size_t(5), size_t(31), size_t(32), size_t(300)}) {
        std::string withNul(length, 'n');
        withNul[length / 2] = '\0';
        texts.push_back(withNul);
    }
    struct Target {
        const char *name;
        std::function<void(Variable &)> prepare;
    };
    const std::vector<Target> targets = {
        {"fresh", [](Variable &) {}},
        {"short text", [](Variable &v) { v.setString("previous"); }},
        {"long text", [](Variable &v) { v.setString(std::string(200, 'p').c_str()); }},
        {"int over a text", [](Variable &v) {
             // The text object stays attached when the int is stored, so the copy meets a leftover
             // long text under a tag that is no string.
             v.setString(std::string(100, 'i').c_str());
             v.setInt(7);
         }},
        {"cell value", [](Variable &v) { v.setDMat4(countingDMat4()); }},
    };
    // Builds the text from address and size, so characters after an inner NUL take part in the
    // comparison.
    const auto textOf = [](const Variable &v) { return std::string(v.string->get(), size_t(v.string->size())); };
    Variable tail;
    tail.setString("+tail");
    for (const std::string &text : texts) {
        for (const Target &target : targets) {
            // Both directions are needed: a shared block could be spoiled by growing the copy or
            // by growing the source.
            for (bool appendToCopy : {true, false}) {
                SCOPED_TRACE(std::string(target.name) + ", length " + std::to_string(text.size()) +
                             (appendToCopy ? ", copy grows" : ", source grows"));
                Variable source;
                source.setString(String(text.c_str(), int(text.size())));
                Variable copy;
                target.prepare(copy);
                copy.set(source);
                EXPECT_EQ(copy.type, Variable::STRING);
                EXPECT_EQ(textOf(copy), text);
                // The answer of withoutNul() has to travel with the copy and agree with what the
                // text really contains.
                EXPECT_EQ(copy.string->withoutNul(), text.find('\0') == std::string::npos);
                (appendToCopy ? copy : source).add(tail);
                EXPECT_EQ(textOf(appendToCopy ? copy : source), text + "+tail");
                EXPECT_EQ(textOf(appendToCopy ? source : copy), text);
                // Compares one byte more than the size, so the closing NUL is checked as well,
                // also after an append.
                EXPECT_EQ(memcmp(copy.string->terminated(), textOf(copy).c_str(), size_t(copy.string->size()) + 1), 0);
            }
        }
    }
}

// A copy onto itself, and s += s after a copy, at both sides of the edge.
TEST(VariableSetTest, TextCopiedOntoItselfOrDoubledKeepsItsBytes) {
    // Doubling 3 gives 6, still inside the own buffer; 31 becomes 62 and leaves it; 32 and 400 are
    // beyond it from the start.
    for (int length : {3, 31, 32, 400}) {
        SCOPED_TRACE(length);
        std::string text;
        for (int i = 0; i < length; i++) text += char('a' + i % 26);
        Variable v;
        v.setString(text.c_str());
        // The value is source and target at once, so nothing of it may be given up before it has
        // been read.
        v.set(v);
        EXPECT_EQ(std::string(v.getStringSafe()), text);
        // Taken before v doubles, so it may share v's long text; it must still hold the single
        // text afterwards.
        Variable copy(v);
        v.add(v);
        EXPECT_EQ(std::string(v.getStringSafe()), text + text);
        EXPECT_EQ(std::string(copy.getStringSafe()), text);
        // Two doublings make four times the text, for example 31, 62, 124. The second starts from
        // a buffer the first has already grown.
        copy.add(copy);
        copy.add(copy);
        EXPECT_EQ(std::string(copy.getStringSafe()), text + text + text + text);
        EXPECT_EQ(std::string(v.getStringSafe()), text + text);
    }
}

TEST(VariableSetTest, TextSettersHandleNullEmbeddedNulsAndTheirOwnText) {
    Variable v;
    // Null is taken as empty text: the value becomes a string whose pointer can be read, not a
    // string without text.
    v.setString(static_cast<const char *>(nullptr));
    EXPECT_EQ(v.type, Variable::STRING);
    ASSERT_NE(v.getStringSafe(), nullptr);
    EXPECT_STREQ(v.getStringSafe(), "");

    // A String brings its length, so all 3 bytes are kept, and the comparison of 4 bytes includes
    // the closing NUL. The plain literal further down is read as C text and ends at its NUL, with
    // size 1.
    v.setString(String("a\0b", 3));
    EXPECT_EQ(v.string->size(), 3);
    EXPECT_EQ(memcmp(v.getStringSafe(), "a\0b", 4), 0);
    v.setString("c\0d");
    EXPECT_EQ(v.string->size(), 1);

    // A source inside the value's own text, inline and on the heap.
    v.setString("hello world");
    // The argument points into the buffer that is about to be overwritten, so the setter must keep
    // those bytes readable until they are copied: "hello world" from position 6 gives "world".
    v.setString(v.getStringSafe() + 6);
    EXPECT_STREQ(v.getStringSafe(), "world");
    std::string longText = std::string(400, 'h') + "tail";
    v.setString(longText.c_str());
    // The same overlap with a long text: dropping the old block before reading position 400 would
    // leave the source without its bytes.
    v.setString(v.getStringSafe() + 400);
    EXPECT_STREQ(v.getStringSafe(), "tail");
    v.setString(*v.string);
    EXPECT_STREQ(v.getStringSafe(), "tail");
}

// After the first pass the target's cell, string object and text buffer serve every later copy.
TEST(VariableSetTest, RepeatedAssignmentReusesTheSideStorage) {
    Variable matrix;
    matrix.setDMat4(countingDMat4());
    Variable text;
    text.setString(std::string(600, 't').c_str());
    Variable target;
    // One pass with each source gives the target its cell and its text object. The addresses noted
    // after it are the ones the loop must keep.
    target.set(matrix);
    target.set(text);
    Variable::Data *cell = target.data;
    VariableText *object = target.string;
    const char *buffer = target.string->get();
    // Counts the cells in use across the pool, so a cell taken and not returned in the loop would
    // show even if the target's own pointer never changed.
    int liveCells = Variable::getDataPoolInfo().live;
    for (int i = 0; i < 100; i++) {
        target.set(matrix);
        // An int between the two copies shows that storage stays attached while the tag has no use
        // for it.
        target.setInt(i);
        target.set(text);
        ASSERT_EQ(target.data, cell);
        ASSERT_EQ(target.string, object);
        ASSERT_EQ(target.string->get(), buffer);
    }
    EXPECT_EQ(Variable::getDataPoolInfo().live, liveCells);
    EXPECT_EQ(target.string->size(), 600);
}

TEST(VariableSetTest, ErrorStringCopiesAsAnErrorString) {
    Variable error;
    error.setString("it failed");
    // The tag is set directly over an ordinary string: both tags keep their characters in the same
    // text object, so nothing else has to change.
    error.type = Variable::ERROR_STRING;
    Variable copy(error);
    EXPECT_EQ(copy.type, Variable::ERROR_STRING);
    EXPECT_STREQ(copy.getStringSafe(), "it failed");
    EXPECT_NE(copy.string, error.string);
}

TEST(VariableSetTest, SetTypeGivesTheDefaultOfEveryType) {
    struct Case {
        Variable::Type type;
        std::function<bool(Variable &)> isDefault;
    };
    const Case cases[] = {
        {Variable::INT, [](Variable &v) { return v.getIntSafe() == 0; }},
        {Variable::LONG, [](Variable &v) { return v.getLongSafe() == 0; }},
        {Variable::FLOAT, [](Variable &v) { return v.getFloatSafe() == 0.0f && !std::signbit(v.scalar.f); }},
        {Variable::DOUBLE, [](Variable &v) { return v.getDoubleSafe() == 0.0; }},
        {Variable::VEC2, [](Variable &v) { return v.payload.words[0] == 0 && v.payload.words[1] == 0; }},
        {Variable::VEC3, [](Variable &v) { return v.getVec3Safe().x == 0 && v.getVec3Safe().z == 0; }},
        {Variable::VEC4, [](Variable &v) { return v.getVec4Safe().w == 0; }},
        {Variable::DVEC2, [](Variable &v) { return v.data && v.getDVec2Safe().x == 0 && v.getDVec2Safe().y == 0; }},
        {Variable::DVEC3, [](Variable &v) { return v.data && v.getDVec3Safe().z == 0; }},
        {Variable::DVEC4, [](Variable &v) { return v.data && v.getDVec4Safe().w == 0; }},
        {Variable::IVEC2, [](Variable &v) { return v.getIVec2Safe().y == 0; }},
        {Variable::IVEC3, [](Variable &v) { return v.getIVec3Safe().z == 0; }},
        {Variable::IVEC4, [](Variable &v) { return v.getIVec4Safe().w == 0; }},
        {Variable::MAT4,
         [](Variable &v) {
             // The identity has its ones at 0, 5, 10 and 15, the multiples of 5 among the 16
             // entries.
             for (int i = 0; i < 16; i++)
                 if (v.getMat4Safe()[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
             return true;
         }},
        {Variable::DMAT4,
         [](Variable &v) {
             // Only 12 entries are stored, so the ones of the identity are at 0, 4 and 8.
             for (int i = 0; i < 12; i++)
                 if (v.getDMat4Safe()[i] != (i == 0 || i == 4 || i == 8 ? 1.0 : 0.0)) return false;
             return true;
         }},
        {Variable::QUAT,
         [](Variable &v) {
             // The default is the rotation that changes nothing, with w at 1, and not four zeros.
             const Math::quat &q = v.getQuatSafe();
             return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
         }},
        {Variable::STRING, [](Variable &v) { return v.getStringSafe() && v.string->size() == 0; }},
        {Variable::GUID,
         [](Variable &v) {
             // An empty GUID prints as the bare prefix with no digits, and its words read 0.
             const OGUID &g = v.getGUIDSafe();
             return strcmp(g.getFileSystemString(), "guid://") == 0 && g.getWords()[0] == 0 && g.getWords()[4] == 0;
         }},
        {Variable::PALETTE,
         [](Variable &v) {
             for (int i = 0; i < 12; i++)
                 if (v.getPaletteSafe()[i] != 0.0f) return false;
             return true;
         }},
        {Variable::USER_CLASS,
         [](Variable &v) {
             // A null reference has -1 in all three fields. Zeros would not do, since 0 can be a
             // real index.
             return v.payload.handle.classID == -1 && v.payload.handle.object == -1 && v.payload.handle.instance == -1;
         }},
        {Variable::EXTERN_CLASS,
         [](Variable &v) {
             return v.payload.handle.classID == -1 && v.payload.handle.object == -1 && v.payload.handle.instance == -1;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Variable::typeNameOf(c.type));
        // Start from a value full of other bits, so every default is written.
        Variable v;
        // Leaves a filled cell, a text and four words of 7 behind. A default that was only assumed
        // and not written would read back one of these.
        v.setDMat4(countingDMat4());
        v.setString("junk");
        v.setIVec4({{{7, 7, 7, 7}}});
        v.setType(c.type);
        EXPECT_EQ(v.type, c.type);
        EXPECT_TRUE(c.isDefault(v));
    }
}

// No caller passes these tags, but a text tag never stands without its text
// and any other tag is stored alone, so every reader still answers soundly.
TEST(VariableSetTest, SetTypeOutsideTheDeclaredTags) {
    Variable error;
    error.setType(Variable::ERROR_STRING);
    EXPECT_EQ(error.type, Variable::ERROR_STRING);
    // Comes before the reads because the getter needs a text object; the tag alone would leave it
    // nothing to return.
    ASSERT_NE(error.string, nullptr);
    EXPECT_STREQ(error.getStringSafe(), "");
    EXPECT_STREQ(error.getTypeInfo().get(), "error_string: \"\"");
    Variable copy(error);
    EXPECT_EQ(copy.type, Variable::ERROR_STRING);
    EXPECT_STREQ(copy.getStringSafe(), "");

    Variable odd;
    odd.setDVec2({{{1, 2}}});
    // The value had a data cell from the double vector, so an unknown tag is tried over real side
    // storage.
    odd.setType(25);
    EXPECT_EQ(odd.type, 25);
    EXPECT_THROW(odd.getTypeInfo(), const char *);
    try {
        odd.getIntSafe();
        // Reached only if the getter returns, which would mean that it took an unknown tag for a
        // number.
        ADD_FAILURE();
    } catch (const char *message) {
        EXPECT_STREQ(message, "Variable::getIntSafe(): can't convert unknown to int\n");
    }
    Variable oddCopy(odd);
    EXPECT_EQ(oddCopy.type, 25);
    // A copy of an unknown tag takes the tag alone and no cell for it.
    EXPECT_EQ(oddCopy.data, nullptr);
}

TEST(VariableSetTest, SetClassIDChangesOnlyObjectValues) {
    Variable v;
    v.setInt(12);
    // The class lies in the handle part of the payload; writing it into an int would damage the
    // number, so the call has to leave the 12 alone.
    v.setClassID(5);
    EXPECT_EQ(v.type, Variable::INT);
    EXPECT_EQ(v.getIntSafe(), 12);

    for (Variable::Type type : {Variable::USER_CLASS, Variable::EXTERN_CLASS}) {
        Variable object;
        object.setType(type);
        // Each kind gets an id in its own form, a positive multiple of 1 << 18 or a negative
        // number. Object and instance must stay -1, so the value is still a null reference.
        object.setClassID(type == Variable::USER_CLASS ? 3 << 18 : -2);
        EXPECT_EQ(object.type, type);
        EXPECT_EQ(object.payload.handle.classID, type == Variable::USER_CLASS ? 3 << 18 : -2);
        EXPECT_EQ(object.payload.handle.object, -1);
        EXPECT_EQ(object.payload.handle.instance, -1);
    }
}

class VariableSetReferenceTest : public testing::Test {
protected:
    // The real record of the native class, registered as class 0.
    template <class R>
    R &adopt(R *made) {
        interpreter.addExternClass("Widget", made);
        return *made;
    }
    // The record exists by now, so the native object can be entered. id and instance come from the
    // same entry and form a valid handle together with classIndex.
    VariableSetReferenceTest() : binding(&interpreter) {
        id = record.add_object(&native);
        instance = record.get_instance(id);
    }

    TestInterpreter interpreter;
    Binding binding;
    // Widget's class index, after the library's classes.
    const int classIndex = interpreter.getNumExternClasses();
    ObjectProbe<Widget> &record = adopt(new ObjectProbe<Widget>());
    Widget native;
    int id = 0;
    int instance = 0;
};

TEST_F(VariableSetReferenceTest, CopyTakesAReferenceAndOverwritingGivesItBack) {
    Variable original;
    original.setExternClass(classIndex, id, instance);
    EXPECT_EQ(record.references(id), 1);
    {
        Variable copy(original);
        EXPECT_EQ(record.references(id), 2);
        EXPECT_EQ(copy.payload.handle.object, id);
        copy.setInt(0);
        EXPECT_EQ(record.references(id), 1);
        // The assignment puts a reference over an int, so there is an increment and nothing to
        // give back.
        copy = original;
        EXPECT_EQ(record.references(id), 2);
    }
    EXPECT_EQ(record.references(id), 1);
}

TEST_F(VariableSetReferenceTest, EverySetterReleasesTheOldReferenceFirst) {
    for (const TypedCase &c : typedCases()) {
        SCOPED_TRACE(c.name);
        Variable v;
        v.setExternClass(classIndex, id, instance);
        // Asserted so that the 0 after the setter proves a release; a count that never reached 1
        // would pass for the wrong reason.
        ASSERT_EQ(record.references(id), 1);
        c.set(v);
        EXPECT_EQ(record.references(id), 0);
        EXPECT_TRUE(c.holds(v));
    }
    Variable v;
    v.setExternClass(classIndex, id, instance);
    // setType() and, below, setClassID() also replace the handle and owe the same release. With
    // class -1 the tag stays EXTERN_CLASS but the value no longer counts for the object.
    v.setType(Variable::VEC4);
    EXPECT_EQ(record.references(id), 0);
    v.setExternClass(classIndex, id, instance);
    v.setClassID(-1);
    EXPECT_EQ(record.references(id), 0);
    EXPECT_EQ(v.type, Variable::EXTERN_CLASS);
}

TEST_F(VariableSetReferenceTest, CopyingAValueOntoItselfKeepsItsOnlyReference) {
    Variable v;
    v.setExternClass(classIndex, id, instance);
    // Managed, the object would be deleted as soon as its count reached 0. A self-copy that
    // released before it took the new reference would therefore destroy the fixture's member, and
    // not just show a brief dip in the count.
    const int owned = record.add_constructed_object(&native);
    record.manage_constructed_object(owned);
    Variable &alias = v;
    v.set(alias);
    v = alias;
    EXPECT_EQ(record.references(id), 1);
    EXPECT_EQ(v.getExternClassObject(&interpreter), &native);
    // The fixture owns the object: it leaves the record's care.
    record.remove_constructed_object(owned);
}

// Only tags above 18 look the thread's Interpreter up.
TEST_F(VariableSetReferenceTest, OnlyObjectValuesAskForTheInterpreter) {
    for (const TypedCase &c : typedCases()) {
        SCOPED_TRACE(c.name);
        Variable source;
        c.set(source);
        Variable copy;
        // Read after the source is set, so only the copy, the overwrite and the type default are
        // measured. None of these types owns a reference, so the lookup would be wasted work.
        unsigned before = Interpreter::getCurrentLookups();
        copy.set(source);
        c.set(copy);
        copy.setType(c.type);
        EXPECT_EQ(Interpreter::getCurrentLookups(), before);
    }
    Variable object;
    object.setExternClass(classIndex, id, instance);
    Variable copy;
    unsigned before = Interpreter::getCurrentLookups();
    copy.set(object);
    // Exactly one: the fresh target has no reference to give back, and the single increment needs
    // the Interpreter once.
    EXPECT_EQ(Interpreter::getCurrentLookups(), before + 1);
}

// The machine's forms get the Interpreter from their caller: the counts move
// exactly as through set() and setInt(), the thread's lookup never runs, and
// a copy onto itself keeps its only reference.
TEST_F(VariableSetReferenceTest, GivenInterpreterCountsWithoutALookup) {
    Variable object;
    object.setExternClass(classIndex, id, instance);
    ASSERT_EQ(record.references(id), 1);
    const unsigned before = Interpreter::getCurrentLookups();
    Variable copy;
    // The explicit Interpreter must lead to the same count as the plain form: one reference for
    // object and one for copy.
    copy.set(object, &interpreter);
    EXPECT_EQ(record.references(id), 2);
    EXPECT_EQ(copy.payload.handle.object, id);
    // Count 2 before and after. Releasing and retaking may not disturb what object holds.
    copy.set(copy, &interpreter);
    EXPECT_EQ(record.references(id), 2);
    copy.setInt(7, &interpreter);
    EXPECT_EQ(record.references(id), 1);
    EXPECT_EQ(copy.getType(), Variable::INT);
    EXPECT_EQ(copy.scalar.i, 7);
    // Takes the reference again, count 2, so that the double stored over it below has one to give
    // back.
    copy.set(object, &interpreter);
    Variable number;
    number.setDouble(2.5);
    copy.set(number, &interpreter);
    EXPECT_EQ(record.references(id), 1);
    EXPECT_EQ(copy.getDoubleSafe(), 2.5);
    // Compared while the values are still alive, so lookups made by their destructors are not part
    // of the measurement.
    EXPECT_EQ(Interpreter::getCurrentLookups(), before);
}

}  // namespace
