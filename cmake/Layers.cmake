# The layers' headers. Every layer is included by its folder's name ("core/CleanupList.h",
# "ui/Symbols.h"), but no folder that holds them all is ever an include directory: each library
# publishes a root of its own in the build tree holding one link to its own folder. A file then
# finds the headers of its own layer and of the layers its library links, and no others, so an
# include that points the wrong way (a screen including the shell, the toolkit including a screen,
# the core including the desktop) fails to build. The test Layers.* proves it.

# A root in the build tree holding one link per folder, src/<folder>, made an include directory of
# the library with the scope given (PUBLIC or PRIVATE).
function(orvane_publish_root library root scope)
  file(MAKE_DIRECTORY "${root}")
  foreach(folder ${ARGN})
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  endforeach()
  target_include_directories(${library} ${scope} "${root}")
endfunction()

# orvane_publish(<library> <folder>...) makes src/<folder> includable by the library and by
# everything that links it.
function(orvane_publish library)
  orvane_publish_root(${library} "${CMAKE_BINARY_DIR}/layers/${library}" PUBLIC ${ARGN})
endfunction()

# orvane_publish_private(<library> <folder>...) makes src/<folder> includable by the library's own
# files alone, not by what links it: the platform's unguarded delete (src/unguarded/) is found by the
# platform and the core, and by no layer above them.
function(orvane_publish_private library)
  orvane_publish_root(${library} "${CMAKE_BINARY_DIR}/layers/${library}.private" PRIVATE ${ARGN})
endfunction()

# A test that builds one probe target. The probes share the build tree's records with each other,
# so they take turns. Like every test they run in a home of their own, which a compiler launcher
# (ccache) may keep its cache in.
function(orvane_probe_test name probe)
  add_test(NAME "${name}" COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target ${probe})
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK orvane_build_tree TIMEOUT 300
                       ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/layer-probes-home")
endfunction()

# orvane_layer_checks() adds one test per probe: a file of one layer including one header, built
# on its own. A header from a layer below builds; one from a layer above (or beside) must fail
# because the compiler cannot find it, not for any other reason.

function(orvane_layer_checks)
  # <layer library> <header> <whether it may include it>
  set(probes
      orvane_screens "ui/design/Colors.h" yes
      orvane_app "screens/list/ListScreen.h" yes
      orvane_screens "app/ScreenTable.h" no
      orvane_ui "screens/overview/OverviewView.h" no
      orvane_ui "app/MainWindow.h" no
      orvane_providers "ui/Symbols.h" no
      orvane_sources "ui/Services.h" no
      orvane_core "providers/general/TrashActions.h" no)
  set(index 0)
  while(probes)
    list(POP_FRONT probes layer header allowed)
    math(EXPR index "${index} + 1")
    set(probe "orvane_layer_probe_${index}")
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/layers/include_probe.cpp")
    target_link_libraries(${probe} PRIVATE ${layer})
    target_compile_definitions(${probe} PRIVATE ORVANE_PROBE_HEADER="${header}")
    string(REPLACE "orvane_" "" from "${layer}")
    if(allowed)
      set(name "Layers.${from}_includes_${header}")
    else()
      set(name "Layers.${from}_cannot_include_${header}")
    endif()
    orvane_probe_test("${name}" ${probe})
    if(NOT allowed)
      string(REPLACE "." "\\." pattern "${header}")
      # GCC: "fatal error: app/X.h: No such file or directory"; Clang: "'app/X.h' file not found".
      set_tests_properties("${name}" PROPERTIES
                           PASS_REGULAR_EXPRESSION "${pattern}'?:? (No such file or directory|file not found)")
    endif()
  endwhile()

  # The platform's delete, with no guard and no history, is called by the core alone. A file of a
  # layer above that includes every header a remover would reach for, and calls it, must fail
  # because the function isn't declared there; the core, which includes its header and makes the
  # key the delete takes, builds the same call.
  set(calls
      orvane_core yes
      orvane_providers no
      orvane_sources no
      orvane_cli no
      orvane_app no)
  while(calls)
    list(POP_FRONT calls layer allowed)
    math(EXPR index "${index} + 1")
    set(probe "orvane_layer_probe_${index}")
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/layers/remove_probe.cpp")
    target_link_libraries(${probe} PRIVATE ${layer})
    string(REPLACE "orvane_" "" from "${layer}")
    if(allowed)
      orvane_publish_private(${probe} unguarded)
      target_compile_definitions(${probe} PRIVATE ORVANE_PROBE_UNGUARDED)
      set(name "Layers.${from}_calls_platform_removeTree")
    else()
      set(name "Layers.${from}_cannot_call_platform_removeTree")
    endif()
    orvane_probe_test("${name}" ${probe})
    if(NOT allowed)
      # GCC: "'removeTree' is not a member of 'orvane::platform'" (its quotes follow the locale);
      # Clang: "no member named 'removeTree' in namespace 'orvane::platform'".
      set_tests_properties("${name}" PROPERTIES PASS_REGULAR_EXPRESSION
                           "(removeTree[^ ]* is not a member of [^ ]*orvane::platform|no member named 'removeTree' in namespace 'orvane::platform')")
    endif()
  endwhile()

  # The road's delete of a listed item is the one delete a provider can call. A provider's program
  # that declares what it can't include and calls it, each way one could delete without a guard,
  # fails to build (there is no such member, no key or verdict can be made) or to link (no such
  # symbol exists); the road's delete under a guard's verdict builds and links.
  # <case> <test name> <what the build says: GCC, ld | Clang, lld>
  set(cases
      1 cannot_call_the_disks_delete
        "(orvane::Disk[^ ]* has no member named [^ ]*removeTree|no member named 'removeTree' in 'orvane::Disk')"
      2 cannot_link_a_declared_platform_removeTree
        "(undefined reference to [^ ]*orvane::platform::removeTree\\(|undefined symbol: orvane::platform::removeTree\\()"
      3 cannot_make_the_platform_deletes_key
        "incomplete type [^ ]*(class )?orvane::platform::DeleteKey"
      4 cannot_make_up_a_verdict
        "(Verdict::Verdict\\(.* is private within this context|calling a private constructor of class 'orvane::OrvSafety::Verdict')"
      5 cannot_link_TrashRemoval_remove
        "(undefined reference to [^ ]*orvane::TrashRemoval::remove\\(|undefined symbol: orvane::TrashRemoval::remove\\()"
      6 cannot_link_TrashRemoval_removeAll
        "(undefined reference to [^ ]*orvane::TrashRemoval::removeAll\\(|undefined symbol: orvane::TrashRemoval::removeAll\\()"
      7 cannot_link_a_declared_platform_removeFile
        "(undefined reference to [^ ]*orvane::platform::removeFile\\(|undefined symbol: orvane::platform::removeFile\\()"
      0 delete_through_the_road "")
  while(cases)
    list(POP_FRONT cases case what expected)
    set(probe "orvane_delete_probe_${case}")
    add_executable(${probe} EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/layers/delete_probe.cpp")
    target_link_libraries(${probe} PRIVATE orvane_providers)
    target_compile_definitions(${probe} PRIVATE ORVANE_PROBE_CASE=${case})
    orvane_probe_test("Layers.providers_${what}" ${probe})
    if(expected)
      set_tests_properties("Layers.providers_${what}" PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    endif()
  endwhile()
endfunction()
