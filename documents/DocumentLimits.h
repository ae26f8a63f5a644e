#pragma once
// Limits shared by the document trees. Readers, writers, copies and
// destructors walk a tree recursively, one native frame per level, and a
// script worker thread has a 1 MB stack: no tree holds more levels than this.
namespace Orvanel {

constexpr int DOCUMENT_MAX_DEPTH = 256;

}  // namespace Orvanel
