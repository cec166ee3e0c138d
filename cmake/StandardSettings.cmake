# Settings shared by every target, as INTERFACE libraries.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(RAVLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Off by default so that a newer compiler's new warning never stops someone
# building a release; the presets and CI turn it on.
option(RAVLIN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(RAVLIN_HARDENING "Build with the hardening of Debian's packages: PIE, full RELRO, stack protector, and _FORTIFY_SOURCE in optimised builds" ON)
# CMake passes CPPFLAGS to no compiler; kept from the first configure, as
# CXXFLAGS is in CMAKE_CXX_FLAGS, for the level of _FORTIFY_SOURCE it sets.
set(RAVLIN_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags (CPPFLAGS) whose _FORTIFY_SOURCE level the hardening keeps")

add_library(ravlin_settings INTERFACE)
target_compile_features(ravlin_settings INTERFACE cxx_std_20)
if(RAVLIN_SANITIZE)
  target_compile_options(ravlin_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(ravlin_settings INTERFACE -fsanitize=address,undefined)
endif()

if(RAVLIN_HARDENING)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(ravlin_settings INTERFACE -fstack-protector-strong)
  # Not every target has these (control-flow protection is x86 only).
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "RAVLIN_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      target_compile_options(ravlin_settings INTERFACE ${flag})
    endif()
  endforeach()
  # _FORTIFY_SOURCE needs the optimiser, and hides faults from AddressSanitizer.
  # Level 2 unless the flags a distribution builds with choose: a level in
  # CXXFLAGS reaches the compiler as it is, one in CPPFLAGS is passed on here.
  string(REGEX MATCHALL "-[DU] *_FORTIFY_SOURCE(=[0-9]*)?" fortify_in_cxxflags "${CMAKE_CXX_FLAGS}")
  string(REGEX MATCHALL "-[DU] *_FORTIFY_SOURCE(=[0-9]*)?" fortify_in_cppflags "${RAVLIN_CPPFLAGS}")
  if(fortify_in_cxxflags)
    set(fortify)
  elseif(fortify_in_cppflags)
    list(GET fortify_in_cppflags -1 fortify)
    string(REPLACE " " "" fortify "${fortify}")
    set(fortify -U_FORTIFY_SOURCE ${fortify})
  else()
    set(fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  if(fortify AND NOT RAVLIN_SANITIZE)
    list(JOIN fortify ";" fortify)
    target_compile_options(ravlin_settings INTERFACE
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${fortify}>")
  endif()
  target_link_options(ravlin_settings INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

add_library(ravlin_warnings INTERFACE)
target_compile_options(ravlin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough -Werror=format-security)
if(RAVLIN_WARNINGS_AS_ERRORS)
  target_compile_options(ravlin_warnings INTERFACE -Werror)
endif()
