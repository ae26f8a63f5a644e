#pragma once
// The named int constants of the core classes, in registration order. Each
// group is registered at its own place in its class block (CoreLibrary.cpp),
// so a group is a unit of the order: rows are never moved between groups.
namespace Orvanel {

class Interpreter;

namespace CoreConstants {

struct Constant {
    const char *name;
    int value;
};

struct Group {
    const Constant *rows;
    int count;
};

extern const Group DIR_ATTRIBUTES;     // after the Dir constructors
extern const Group STREAM_ORDERS;      // after isAbsolute, before the Stream record
extern const Group STREAM_TYPES;       // first in the Stream block
extern const Group SOCKET_TYPES;       // before the Socket constructors
extern const Group SSL_SOCKET;         // before the SSLSocket constructors
extern const Group MESH_LIGHTMAP;      // before the Mesh constructors
extern const Group MESH_FLAGS;         // after the Mesh methods
extern const Group IMAGE;              // after the Image constructors
extern const Group IMAGE_CONVERTER;    // after the ImageConverter constructor
extern const Group CURVE2D;            // before the Curve2d constructor

// One ExternConstant<int> per row, in row order.
void add(Interpreter *interpreter, const Group &group);

}  // namespace CoreConstants
}  // namespace Orvanel
