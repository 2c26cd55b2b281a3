# Packages the build needs, checked up front so a missing one fails with its name.
# scripts/install-deps.sh installs all of them on Debian.
find_package(PkgConfig REQUIRED)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(OVRA_LINUX_DEPS REQUIRED alsa freetype2 x11 xext xrandr xinerama xcursor)
endif()

find_package(JUCE CONFIG REQUIRED)
