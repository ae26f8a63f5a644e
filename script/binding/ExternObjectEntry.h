#pragma once
// One entry of a class record's object table: the position is the object
// id that script handles carry. A freed entry keeps its place, with a null
// object, until its id is reused with a new instance number.
namespace Orvanel {

class OrvanelWeakHolder;

struct ExternObjectEntry {
    int references;
    // The record's instance counter when the entry was filled; a handle
    // with another number is stale and reads as no object.
    int instance;
    void *object;
    // The object's holder (one counted reference) when its class is
    // watched; its object becomes null when the native object goes.
    OrvanelWeakHolder *interface;
};

}  // namespace Orvanel
