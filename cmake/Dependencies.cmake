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
quorvane_lazy_link(NAME images
    TARGETS PkgConfig::VIPS PkgConfig::POPPLER PkgConfig::CAIRO PkgConfig::PANGO PkgConfig::JPEG
    LIBRARIES ${pkgcfg_lib_VIPS_vips-cpp} ${pkgcfg_lib_VIPS_vips} ${pkgcfg_lib_POPPLER_poppler-glib}
              ${pkgcfg_lib_PANGO_pangocairo-1.0} ${pkgcfg_lib_PANGO_pango-1.0} ${pkgcfg_lib_CAIRO_cairo}
              ${pkgcfg_lib_JPEG_jpeg}
    # Made by the binding's inline option constructor; its destructors are in the library.
    VTABLES N4vips7VOptionE)
# libzip brings OpenSSL's libcrypto with it, for the project packages only.
quorvane_lazy_link(NAME packages TARGETS PkgConfig::LIBZIP LIBRARIES ${pkgcfg_lib_LIBZIP_zip})

# QtPdf (and the network and Kerberos libraries behind it) only for the PDF preview: the
# screens link quorvane_pdf_preview_libs, its stubs where they can be made.
get_target_property(qt_pdf Qt6::Pdf LOCATION)
get_target_property(qt_pdf_widgets Qt6::PdfWidgets LOCATION)
quorvane_lazy_link(NAME qtpdf LIBRARIES ${qt_pdf_widgets} ${qt_pdf})
add_library(quorvane_pdf_preview_libs INTERFACE)
if(TARGET quorvane_lazylink_qtpdf)
  target_include_directories(quorvane_pdf_preview_libs INTERFACE
      $<TARGET_PROPERTY:Qt6::PdfWidgets,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt6::Pdf,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(quorvane_pdf_preview_libs INTERFACE quorvane_lazylink_qtpdf Qt6::Widgets)
else()
  target_link_libraries(quorvane_pdf_preview_libs INTERFACE Qt6::Pdf Qt6::PdfWidgets)
endif()
