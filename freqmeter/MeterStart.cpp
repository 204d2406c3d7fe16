#include "MeterStart.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/auxv.h>

namespace brenlo {

const UntrustedVariable kUntrustedVariables[] = {
    // Qt's plugins: the folders searched, and the plugins picked (each with options of its own).
    {"QT_PLUGIN_PATH", "folders of plugins"},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", "a folder of platform plugins"},
    {"QT_QPA_PLATFORMTHEME", "a platform theme plugin"},
    {"QT_STYLE_OVERRIDE", "a style plugin"},
    {"QT_QPA_GENERIC_PLUGINS", "input plugins and their devices"},
    {"QT_IM_MODULE", "an input method plugin"},
    {"QT_XCB_GL_INTEGRATION", "an OpenGL integration plugin"},
    {"QT_QPA_EGLFS_INTEGRATION", "an EGLFS device plugin"},
    {"QT_PRINTER_MODULE", "a print support plugin"},
    {"QT_LOAD_TESTABILITY", "a testability library to load"},
    {"QT_VULKAN_LIB", "a Vulkan library, by name or path"},
    // Files Qt reads.
    {"QT_QPA_FONTDIR", "a folder of fonts"},
    {"QT_QPA_SYSTEM_ICON_THEME", "an icon theme"},
    {"QT_LOGGING_CONF", "a logging rules file"},
    {"QT_QPA_EGLFS_KMS_CONFIG", "a display configuration file"},
    {"QT_QPA_KMS_CONFIG", "a display configuration file"},
    // The OpenGL libraries under Qt's platform plugins (glvnd, Mesa), which trust these whenever the
    // user ids match.
    {"__EGL_VENDOR_LIBRARY_DIRS", "folders of EGL vendor files"},
    {"__EGL_VENDOR_LIBRARY_FILENAMES", "EGL vendor files"},
    {"__GLX_VENDOR_LIBRARY_NAME", "a GLX vendor library"},
    {"LIBGL_DRIVERS_PATH", "folders of graphics drivers"},
    {"LIBGL_DRIVERS_DIR", "a folder of graphics drivers"},
    {"MESA_LOADER_DRIVER_OVERRIDE", "a graphics driver"},
    {"GBM_BACKENDS_PATH", "folders of GBM back ends"},
    {"GBM_BACKEND", "a GBM back end"},
    {"GBM_DRIVERS_PATH", "folders of graphics drivers"},
    // Xlib's locale folder (its input method and output modules), trusted likewise.
    {"XLOCALEDIR", "a folder of locale modules"},
    // The touch screen library of the framebuffer platforms.
    {"TSLIB_PLUGINDIR", "a folder of touch screen modules"},
    {"TSLIB_CONFFILE", "the touch screen modules to load"},
};
const std::size_t kUntrustedVariableCount = std::size(kUntrustedVariables);

bool secureExecution() {
    return ::getauxval(AT_SECURE) != 0;
}

namespace {

// A list of platform names, as in "wayland;xcb": found by name in Qt's own plugin folder.
bool namesPlatformsOnly(const char* value) {
    if (*value == '\0')
        return false;
    for (const char* c = value; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
              std::strchr("-_;", *c) != nullptr))
            return false;
    return true;
}

} // namespace

void forgetWhatLoadsCode(bool secure, int& argc, char** argv) {
    if (!secure)
        return;
    for (const UntrustedVariable& variable : kUntrustedVariables)
        ::unsetenv(variable.name);
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && !namesPlatformsOnly(platform))
        ::unsetenv("QT_QPA_PLATFORM");
    if (argc > 1) {
        argc = 1;
        argv[1] = nullptr;
    }
}

} // namespace brenlo
