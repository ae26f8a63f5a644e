#pragma once
// One owner per document node: the script (the class record's constructed
// table) or a parent. The wrappers that move nodes between a tree and the
// script keep the record in step with the tree:
//   - a node the tree took leaves the constructed table, so neither a script
//     `delete` nor the record's end frees it a second time;
//   - a node taken out of its tree becomes the script's, constructed and
//     managed, so it dies with its last script reference and never leaks.
// Handles to nodes are watched (the node classes give weak holders), so a
// handle to a node that its tree freed reads as deleted.
#include <type_traits>

#include "corelib/CoreSupport.h"
#include "script/binding/ExternClass.h"
#include "script/binding/ExternTypeId.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace NodeOwnership {

template <class T>
ExternTypeId typeOf() {
    return ExternTypeId::get<T *>();
}

// The calling thread's record of T; throws when T has none.
template <class T>
ExternClassBase *recordOf(Interpreter *interpreter) {
    const int index = interpreter->findExternClass(typeOf<T>());
    ExternClassBase *record = index != -1 ? interpreter->getExternClass(index) : nullptr;
    if (!record) throwError("Variable::setExternClassObject(): can't find %s extern class\n", typeOf<T>().name());
    return record;
}

// Whether the value is an object of exactly T's class (a deleted one too);
// any other value is a name or path to the wrappers.
template <class T>
bool holdsNode(Interpreter *interpreter, const Variable &value) {
    return value.getType() == Variable::EXTERN_CLASS && value.getExternClassType(interpreter) == typeOf<T>();
}

// The node a value holds: null for a node that is gone.
template <class T>
T *nodeOf(Interpreter *interpreter, const Variable &value) {
    return static_cast<T *>(value.getExternClassObject(interpreter, typeOf<T>()));
}

// The tree owns node now: a script-made node leaves the constructed table
// (as class_remove takes it out), so `delete` on it is refused.
template <class T>
void attached(T *node) {
    if (!node) return;
    ExternClassBase *record = recordOf<T>(CoreSupport::interpreter());
    const int index = record->find_constructed_object(node);
    if (index != -1) record->remove_constructed_object(index);
}

// node left its tree: the script owns it, constructed (unless it already
// is) and managed.
template <class T>
void detached(T *node) {
    ExternClassBase *record = recordOf<T>(CoreSupport::interpreter());
    int index = record->find_constructed_object(node);
    if (index == -1) index = record->add_constructed_object(node);
    record->manage_constructed_object(index);
}

// A detached node as a script value the script owns; int 0 for no node.
template <class T>
Variable handOver(T *node) {
    Variable result;
    if (!node) return result;
    Interpreter *interpreter = CoreSupport::interpreter();
    result.setExternClassObject(interpreter, typeOf<T>(), node, 0, 0);
    detached(node);
    return result;
}

// Runs an operation that may take the node out of its tree (clear, load and
// parse clear the node first) and hands a node it detached to the script.
// The operations report their own failures and do not throw.
template <class T, class Operation>
auto keepingOwner(T *node, Operation operation) {
    const bool hadParent = node->getParent() != nullptr;
    auto handBack = [&] {
        if (hadParent && !node->getParent()) detached(node);
    };
    if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        handBack();
    } else {
        auto result = operation();
        handBack();
        return result;
    }
}

}  // namespace NodeOwnership
}  // namespace Orvanel
