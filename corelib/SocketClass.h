#pragma once
// The script classes Socket (three constructors, 19 rows) and SSLSocket (two
// constructors, 12 rows) in registration order; the base links to Stream
// and to Socket are added by the registration.
#include "core/SSLSocket.h"
#include "core/Socket.h"
#include "script/binding/ExternClassRecord.h"

namespace Orvanel {
namespace SocketClass {

void addSocket(ExternClass<Socket> *record);
void addSSLSocket(ExternClass<SSLSocket> *record);

}  // namespace SocketClass
}  // namespace Orvanel
