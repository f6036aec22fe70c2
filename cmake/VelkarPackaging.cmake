# The Debian package, made by CPack from the install rules: `make package`,
# or `cpack -G DEB` in a build folder.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkar)
set(CPACK_PACKAGE_VENDOR "VELKAR")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sort pictures into folders by hand")
set(CPACK_PACKAGE_DESCRIPTION
    "VELKAR sorts image files into folders by hand: gather JPEG and BMP pictures, look at each \
in turn and give it a destination folder with one key press, then move or copy every assigned \
file into its folder, never overwriting anything.")
set(CPACK_PACKAGE_CONTACT "VELKAR maintainers <maintainers@velkar.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The debugging symbols stay in the build; the package carries the program.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELKAR_HOMEPAGE_URL}")
# Declared by hand rather than worked out with dpkg-shlibdeps, so that a
# package can be made without dpkg-dev: the Qt, libjpeg, libpng, libtiff and giflib
# libraries the program links, the platform plugins Qt needs to open a window, Qt's image
# format plugins (WebP, TIFF), libheif (which brings its HEVC and AV1
# decoders along), libavcodec and libswscale (the faster HEVC decoder and its conversion) and LibRaw, libavformat (the containers of
# videos, for their poster frames) and Qt Multimedia with its widgets (which
# plays them; its FFmpeg back end comes in libqt6multimedia6), and Qt's own translations, without which its
# dialogs stay English in a Japanese program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
libqt6network6 (>= 6.4), qt6-qpa-plugins (>= 6.4), libjpeg62-turbo (>= 1:2.1), \
libpng16-16 (>= 1.6), libtiff6 (>= 4.5), libgif7 (>= 5.2), \
qt6-image-formats-plugins (>= 6.4), libheif1 (>= 1.15), libavcodec59, libswscale6, libraw20, \
libavformat59, libqt6multimedia6 (>= 6.4), libqt6multimediawidgets6 (>= 6.4), \
qt6-translations-l10n, libc6, libstdc++6 (>= 12)")
# The Wayland activation code links Qt's Wayland client library and calls
# Qt's private native interface for a window's surface; a private interface
# keeps its binary layout within one Qt release only, so the package asks
# for the release it was built with, as Debian's own packages of such code do.
if(VELKAR_HAVE_WAYLAND_ACTIVATION)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           ", libqt6waylandclient6 (>= 6.4), libwayland-client0, qt6-base-abi (= ${Qt6Gui_VERSION})")
endif()
# On a Wayland desktop Qt shows the window natively through its Wayland
# plug-in; without it the program still runs, through XWayland, so the
# plug-in is recommended rather than required. Noto Sans CJK draws the
# half-width katakana of the menus with their voiced marks in place; the
# window prefers it when it is there and falls back on any Japanese font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland (>= 6.4), fonts-noto-cjk")
include(CPack)
