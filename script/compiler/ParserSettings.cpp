// Copies of the preprocessor's settings, taken and put back around a load.
#include "script/compiler/Parser.h"

#include <utility>

namespace Orvanel {

Parser::Settings Parser::getSettings() const {
    Settings settings;
    settings.includePaths = includePaths;
    settings.pragmas = pragmas;
    settings.defines = defines;
    settings.files = files;
    return settings;
}

void Parser::setSettings(Settings &&settings) {
    includePaths = std::move(settings.includePaths);
    pragmas = std::move(settings.pragmas);
    defines = std::move(settings.defines);
    files = std::move(settings.files);
}

}  // namespace Orvanel
