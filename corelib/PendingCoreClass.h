#pragma once
// A stand-in native type for a script class whose native side is not built
// yet: its record holds the class's place (and so its class index) with no
// constructor and no row. N is that class index, which keeps every stand-in
// a distinct type. The class's own code later replaces the type in the one
// line that registers it.
namespace Orvanel {

template <int N>
class PendingCoreClass {};

}  // namespace Orvanel
