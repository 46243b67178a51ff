# Cross build for 32-bit Windows with the Microsoft C++ ABI: clang in MSVC mode compiles,
# lld-link links against mingw-w64's import libraries. No C or C++ runtime is linked in;
# the library brings its own start-up, heap operators and stack probe (platform/msvc_runtime/)
# and takes only plain C functions from msvcrt.dll. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(KEZ_MSVC_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${KEZ_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${KEZ_MSVC_TARGET})
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_MT llvm-mt)
set(CMAKE_LINKER lld-link)

set(CMAKE_C_FLAGS_INIT "-fms-extensions -fno-exceptions")
set(CMAKE_CXX_FLAGS_INIT "-fms-extensions -fno-exceptions -fno-rtti")
# No default libraries: what is linked is named. The mingw-w64 import objects carry no
# safe exception handler table; the one structured exception handler we use is msvcrt's
# _except_handler3 (platform/unwind_guard_msvc.cpp).
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Xlinker /nodefaultlib -Xlinker /safeseh:no")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Xlinker /nodefaultlib -Xlinker /safeseh:no")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C program" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C++ program" FORCE)

# Without a runtime a test executable cannot be linked, so CMake's checks only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all wine)

# Read by the build: the Microsoft ABI is the target, and where the import libraries are.
set(KEZ_MSVC_ABI ON)
set(KEZ_MSVC_IMPORT_LIB_DIR /usr/i686-w64-mingw32/lib)
