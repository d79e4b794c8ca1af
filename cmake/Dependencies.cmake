# Every outside library, found once here so that each subsystem only links targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Pdf PdfWidgets Svg Test)
find_package(Qt6 QUIET COMPONENTS Multimedia MultimediaWidgets)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pango fontconfig)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-glib)
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

include(${CMAKE_CURRENT_LIST_DIR}/LazyLink.cmake)
quorvane_lazy_link(TARGETS PkgConfig::VIPS PkgConfig::POPPLER PkgConfig::CAIRO PkgConfig::PANGO
    LIBRARIES ${pkgcfg_lib_VIPS_vips-cpp} ${pkgcfg_lib_VIPS_vips} ${pkgcfg_lib_POPPLER_poppler-glib}
              ${pkgcfg_lib_PANGO_pangocairo-1.0} ${pkgcfg_lib_PANGO_pango-1.0} ${pkgcfg_lib_CAIRO_cairo}
    # Made by the binding's inline option constructor; its destructors are in the library.
    VTABLES N4vips7VOptionE)
