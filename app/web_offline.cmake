# Writes the site's service worker: the list of every file the page may need and a
# version made from their contents, so any changed file makes a new version.
#   cmake -DSITE=DIR -DTEMPLATE=platform/web/sw.js -P app/web_offline.cmake
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(sums "")
set(AMBREL_SITE_FILES "\"./\"")
foreach(f IN LISTS files)
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND sums "${f} ${sum}\n")
  string(APPEND AMBREL_SITE_FILES ", \"${f}\"")
endforeach()
string(SHA256 AMBREL_SITE_VERSION "${sums}")
string(SUBSTRING ${AMBREL_SITE_VERSION} 0 16 AMBREL_SITE_VERSION)
# Rewritten only when it changes, so an unchanged site keeps its version's file.
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
