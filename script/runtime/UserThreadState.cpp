// The script thread record of the compiled-state cache: function, resume
// address, the call's arguments and the thread's own locals.
#include "core/Stream.h"
#include "script/runtime/StateBounds.h"
#include "script/runtime/UserThread.h"

namespace Orvanel {

namespace {

constexpr const char *BAD_THREAD_DATA = "UserThread::restoreState(): bad data\n";

void saveValues(Stream *stream, const Vector<Variable, int16_t> &values) {
    stream->writeInt(values.size());
    for (const Variable &value : values) value.saveState(stream);
}

void restoreValues(Stream *stream, Vector<Variable, int16_t> &values) {
    // A value record is at least two bytes.
    values.resize(StateBounds::count(stream, stream->readInt(), 2, Vector<Variable, int16_t>::MAX_SIZE, BAD_THREAD_DATA));
    for (Variable &value : values) value.restoreState(stream);
}

}  // namespace

void UserThread::saveState(Stream *stream) const {
    stream->writeInt(function);
    stream->writeInt(address);
    saveValues(stream, arguments);
    saveValues(stream, locals);
}

// The function and the address are checked by the cache reader once the
// scopes and the code are back.
void UserThread::restoreState(Stream *stream) {
    function = stream->readInt();
    address = stream->readInt();
    restoreValues(stream, arguments);
    restoreValues(stream, locals);
}

}  // namespace Orvanel
