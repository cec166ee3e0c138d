# Settings shared by every target, as INTERFACE libraries.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(RAVLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(ravlin_settings INTERFACE)
target_compile_features(ravlin_settings INTERFACE cxx_std_20)
if(RAVLIN_SANITIZE)
  target_compile_options(ravlin_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(ravlin_settings INTERFACE -fsanitize=address,undefined)
endif()

add_library(ravlin_warnings INTERFACE)
target_compile_options(ravlin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough -Werror)
