# The Debian package, made from the build folder with `cpack -G DEB`
# (scripts/test-install.sh). What goes in is what `cmake --install` puts
# under /usr; the dependencies come from the binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norbix)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Norbix maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain-text editor for Russian text")
# Lines of at most 80 characters, as terminals show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Norbix recognises the Cyrillic code page of a text file (Windows-1251,\n"
  "CP866, KOI8-R, UTF-16 or UTF-8) and shows DOS, KOI8-R and UTF-8 text\n"
  "converted, so old files are readable at once. It switches the view of the\n"
  "whole text between code pages with undo, highlights Object Pascal, previews\n"
  "HTML and offers Russian text tools: transliteration, removal of line breaks\n"
  "inside paragraphs, case, statistics, find and replace.\n"
  "\n"
  "The companion norbix-tool does the recognition, conversion and\n"
  "transliteration from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The pictures of the commands, the fonts the window layouts were drawn
# for and the Russian standard buttons: the program starts without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme, fonts-wine, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
