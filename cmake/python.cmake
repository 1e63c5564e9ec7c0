# The Python module `zelvane` (python/): worlds as a library, their state as
# numpy arrays, sweeps as tables. Built by default when pybind11 and the
# Python it serves are found; ZELVANE_PYTHON=OFF leaves it out.
#
# Built for the system's Python, the one Debian's pybind11 and numpy serve,
# even when another python3 stands first on PATH (a pyenv's, say): pass
# -DPython_EXECUTABLE=... to build for another.
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the zelvane module is built for")
endif()
set(zelvanePythonFound OFF)
find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module)
if(Python_FOUND)
  # pybind11 takes the Python found above (FindPython), not its own search.
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 2.10 CONFIG QUIET)
  if(pybind11_FOUND)
    set(zelvanePythonFound ON)
  endif()
endif()
# A module built with the sanitizers cannot load into a Python built
# without them (their runtime must come first), so those builds leave it out.
set(zelvanePythonDefault ${zelvanePythonFound})
if(ZELVANE_SANITIZE)
  set(zelvanePythonDefault OFF)
endif()
option(ZELVANE_PYTHON "Build the Python module zelvane (needs pybind11 and Python's headers)" ${zelvanePythonDefault})
set(ZELVANE_PYTHON_INSTALL_DIR "lib/python3/dist-packages" CACHE STRING
    "Where cmake --install puts the Python module, under the prefix")

if(NOT ZELVANE_PYTHON)
  if(ZELVANE_SANITIZE)
    message(STATUS "The Python module is not built with the sanitizers (ZELVANE_SANITIZE)")
  elseif(zelvanePythonFound)
    message(STATUS "The Python module is not built (ZELVANE_PYTHON is OFF)")
  else()
    message(STATUS "The Python module is not built: no pybind11 (pybind11-dev) for ${Python_EXECUTABLE}")
  endif()
  return()
endif()
if(NOT zelvanePythonFound)
  message(FATAL_ERROR "ZELVANE_PYTHON is ON but pybind11 or Python ${Python_EXECUTABLE} with its headers was not found")
endif()
message(STATUS "The Python module is built for ${Python_EXECUTABLE} (Python ${Python_VERSION}, pybind11 ${pybind11_VERSION}) into ${PROJECT_BINARY_DIR}/python")

# A shared object needs position-independent code throughout, so the module
# links copies of the core and of the trainer's parts built that way; the
# programs keep the libraries they always had.
#
# In a shared object the compiler takes every function with default
# visibility as one another library might replace, and so inlines none of
# them across files: the step's small functions would all stay calls (some 5 %
# more instructions per step). Hidden, they are the module's own, and it
# optimises across the files as the trainer does.
zelvane_core_library(zelvane_core_pic)
# The trainer's parts without its command line (the module has its own).
set(zelvanePythonTrainSources ${zelvaneTrainPartsSources})
list(REMOVE_ITEM zelvanePythonTrainSources tools/train/train_options.cpp)
add_library(zelvane_train_parts_pic STATIC ${zelvanePythonTrainSources})
set_target_properties(zelvane_core_pic zelvane_train_parts_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(zelvane_train_parts_pic PUBLIC tools/train)
target_link_libraries(zelvane_train_parts_pic PUBLIC zelvane_core_pic Threads::Threads)

pybind11_add_module(_zelvane
  python/module.cpp
  python/world_object.cpp
  python/python_values.cpp
  python/sweep_table.cpp
)
target_link_libraries(_zelvane PRIVATE zelvane_train_parts_pic)
target_compile_definitions(_zelvane PRIVATE ZELVANE_VERSION="${PROJECT_VERSION}")
# The step's speed, as in the trainer: optimised across the core's files.
zelvane_link_across_files(_zelvane)
set(zelvanePackageDir ${PROJECT_BINARY_DIR}/python/zelvane)
set_target_properties(_zelvane PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${zelvanePackageDir})
configure_file(python/zelvane/__init__.py ${zelvanePackageDir}/__init__.py COPYONLY)

install(TARGETS _zelvane LIBRARY DESTINATION ${ZELVANE_PYTHON_INSTALL_DIR}/zelvane)
install(FILES python/zelvane/__init__.py DESTINATION ${ZELVANE_PYTHON_INSTALL_DIR}/zelvane)
