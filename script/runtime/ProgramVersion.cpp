// The version and usage texts. The three version values come from the build
// tree's configuration (cmake/BuildInfo.cmake).
#include "BuildInfo.h"
#include "core/Log.h"
#include "script/runtime/Program.h"

namespace Orvanel {

StringStack<256> getVersionString() {
    return StringStack<256>(ORVANEL_VERSION_NUMBER " " ORVANEL_REVISION " " ORVANEL_BUILD_DATE);
}

void printUsage(const char *programName) {
    Log::message(
        "OrvanelScript standalone interpreter\n"
        "Version: %s\n\nRun script: %s script.ovs\n\nCommand line options:\n  -define  <value>    pass an external "
        "definition (#DEFINE) to the script interpreter\n",
        getVersionString().get(), programName ? programName : "");
}

void printVersion() { Log::message("%s\n", getVersionString().get()); }

}  // namespace Orvanel
