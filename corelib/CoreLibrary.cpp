// Registration order is the script API: class indices, constant and
// function indices follow it, so classes, constants and globals are never
// reordered. Each class block runs: constants, constructors, constants,
// rows, constants, base link, class record, globals. Constructors and rows
// are deferred to the first read of the class's tables (most scripts use
// few of these classes), in the same order; a base link lists the base at
// once and copies a snapshot of its table when the derived one is filled,
// which fills the base first.
#include "corelib/CoreLibrary.h"

#include "core/Blob.h"
#include "core/Dir.h"
#include "core/File.h"
#include "core/FileSystem.h"
#include "core/OGUID.h"
#include "core/SSLSocket.h"
#include "core/Socket.h"
#include "core/Stream.h"
#include "corelib/BlobClass.h"
#include "corelib/BoundVolumeClass.h"
#include "corelib/CoreConstants.h"
#include "corelib/Curve2dClass.h"
#include "corelib/FileClass.h"
#include "corelib/GuidPaletteClass.h"
#include "corelib/ImageClass.h"
#include "corelib/ImageConverterClass.h"
#include "corelib/JsonClass.h"
#include "corelib/MeshClass.h"
#include "corelib/PathClass.h"
#include "corelib/RegExpClass.h"
#include "corelib/SocketClass.h"
#include "corelib/StreamClass.h"
#include "corelib/XmlClass.h"
#include "script/binding/ExternClassRecord.h"
#include "script/binding/ExternFunction.h"
#include "script/runtime/Interpreter.h"

namespace Orvanel {
namespace CoreLibrary {

void add(Interpreter *interpreter) {
    using CoreConstants::add;

    // Dir (3), then the global isAbsolute.
    auto *dir = new ExternClass<Dir>();
    dir->deferRegistration(&FileClass::addDir, &FileClass::addDirRows);
    add(interpreter, CoreConstants::DIR_ATTRIBUTES);
    interpreter->addExternClass("Dir", dir);
    interpreter->addExternFunction("isAbsolute", createExternFunction(&FileSystem::isAbsolute));

    // Stream (4): no constructor; its byte orders come before the record.
    add(interpreter, CoreConstants::STREAM_ORDERS);
    auto *stream = new ExternClass<Stream>();
    add(interpreter, CoreConstants::STREAM_TYPES);
    stream->deferRegistration(&StreamClass::addRows);
    interpreter->addExternClass("Stream", stream);

    // File (5) and Blob (6) take Stream's rows after their own.
    auto *file = new ExternClass<File>();
    file->deferRegistration(&FileClass::addFile);
    file->addBaseClass(stream);
    interpreter->addExternClass("File", file);

    auto *blob = new ExternClass<Blob>();
    blob->deferRegistration(&BlobClass::add);
    blob->addBaseClass(stream);
    interpreter->addExternClass("Blob", blob);

    // ---- Socket (7) and SSLSocket (8) block ----
    // Socket: its constants, then constructors, rows, the base link to
    // Stream. SSLSocket: its constants, then constructors, rows, the base
    // link to Socket.
    add(interpreter, CoreConstants::SOCKET_TYPES);
    auto *socket = new ExternClass<Socket>();
    socket->deferRegistration(&SocketClass::addSocket);
    socket->addBaseClass(stream);
    interpreter->addExternClass("Socket", socket);
    add(interpreter, CoreConstants::SSL_SOCKET);
    auto *sslSocket = new ExternClass<SSLSocket>();
    sslSocket->deferRegistration(&SocketClass::addSSLSocket);
    sslSocket->addBaseClass(socket);
    interpreter->addExternClass("SSLSocket", sslSocket);
    // ---- end of the Socket and SSLSocket block ----

    // ---- Xml (9), VeskValue (10), VeskArg (11), VeskNode (12), Json (13) block ----
    auto *xml = new ExternClass<Xml>();
    xml->deferRegistration(&XmlClass::add);
    interpreter->addExternClass("Xml", xml);
    auto *veskValue = new ExternClass<VeskValue>();
    veskValue->deferRegistration(&JsonClass::addVeskValue);
    interpreter->addExternClass("VeskValue", veskValue);
    auto *veskArg = new ExternClass<VeskArg>();
    veskArg->deferRegistration(&JsonClass::addVeskArg);
    interpreter->addExternClass("VeskArg", veskArg);
    auto *veskNode = new ExternClass<VeskNode>();
    veskNode->deferRegistration(&JsonClass::addVeskNode);
    interpreter->addExternClass("VeskNode", veskNode);
    auto *json = new ExternClass<Json>();
    json->deferRegistration(&JsonClass::addJson);
    interpreter->addExternClass("Json", json);
    // ---- end of the Xml and Json block ----

    // ---- SplineGraph (14) and Path (15) block ----
    auto *splineGraph = new ExternClass<SplineGraph>();
    splineGraph->deferRegistration(&PathClass::addSplineGraph);
    interpreter->addExternClass("SplineGraph", splineGraph);
    auto *path = new ExternClass<Path>();
    path->deferRegistration(&PathClass::addPath);
    interpreter->addExternClass("Path", path);
    // ---- end of the SplineGraph and Path block ----

    // ---- Mesh (16) block ----
    // Lightmap modes, constructors, rows, the three flags, then the two
    // global orthoTangent functions.
    add(interpreter, CoreConstants::MESH_LIGHTMAP);
    auto *mesh = new ExternClass<Mesh>();
    mesh->deferRegistration(&MeshClass::add);
    add(interpreter, CoreConstants::MESH_FLAGS);
    interpreter->addExternClass("Mesh", mesh);
    MeshClass::addFunctions(interpreter);
    // ---- end of the Mesh block ----

    // ---- BoundSphere (17), BoundBox (18), BoundFrustum (19) block ----
    // Constructors and rows of each; volumes that scripts make go with their
    // last reference (manage flag 1), so volumes made in a loop do not pile up.
    auto *sphere = new ExternClass<Math::BoundSphere>(nullptr, nullptr, nullptr, nullptr, 1);
    sphere->deferRegistration(&BoundVolumeClass::addSphere);
    interpreter->addExternClass("BoundSphere", sphere);
    auto *box = new ExternClass<Math::BoundBox>(nullptr, nullptr, nullptr, nullptr, 1);
    box->deferRegistration(&BoundVolumeClass::addBox);
    interpreter->addExternClass("BoundBox", box);
    auto *frustum = new ExternClass<Math::BoundFrustum>(nullptr, nullptr, nullptr, nullptr, 1);
    frustum->deferRegistration(&BoundVolumeClass::addFrustum);
    interpreter->addExternClass("BoundFrustum", frustum);
    // ---- end of the bound volume block ----

    // ---- OGUID (20) and Palette (21) block ----
    auto *guid = new ExternClass<OGUID>();
    guid->deferRegistration(&GuidPaletteClass::addGuid);
    interpreter->addExternClass("OGUID", guid);
    auto *palette = new ExternClass<Palette>();
    palette->deferRegistration(&GuidPaletteClass::addPalette);
    interpreter->addExternClass("Palette", palette);
    // ---- end of the OGUID and Palette block ----

    // ---- Image (22) and ImageConverter (23) block ----
    // Image: constructors, its constants, rows. ImageConverter: its
    // constructor, its constants, rows. Images and converters that scripts
    // make go with their last reference (manage flag 1): objects made in a
    // loop do not pile up.
    auto *image = new ExternClass<Image>(nullptr, nullptr, nullptr, nullptr, 1);
    image->deferRegistration(&ImageClass::addConstructors, &ImageClass::addRows);
    add(interpreter, CoreConstants::IMAGE);
    interpreter->addExternClass("Image", image);
    auto *converter = new ExternClass<ImageConverter>(nullptr, nullptr, nullptr, nullptr, 1);
    converter->deferRegistration(&ImageConverterClass::addConstructor, &ImageConverterClass::addRows);
    add(interpreter, CoreConstants::IMAGE_CONVERTER);
    interpreter->addExternClass("ImageConverter", converter);
    // ---- end of the Image and ImageConverter block ----

    // ---- Curve2d (24) block ----
    add(interpreter, CoreConstants::CURVE2D);
    auto *curve = new ExternClass<Curve2d>();
    curve->deferRegistration(&Curve2dClass::add);
    interpreter->addExternClass("Curve2d", curve);
    // ---- end of the Curve2d block ----

    // ---- RegExp (25) block ----
    // Constructors and rows, then re_match, re_search and re_replace, the
    // last registrations of the library.
    auto *regexp = new ExternClass<RegExp>();
    regexp->deferRegistration(&RegExpClass::add);
    interpreter->addExternClass("RegExp", regexp);
    RegExpClass::addFunctions(interpreter);
    // ---- end of the RegExp block ----
}

}  // namespace CoreLibrary
}  // namespace Orvanel
