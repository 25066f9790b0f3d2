# CMake toolchain file: the console's CPU (ARM11, ARMv6K with VFP, ARM
# state, hard-float) bare metal, with Debian's arm-none-eabi GCC and newlib.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(KESTAL_CONSOLE_CPU_FLAGS "-march=armv6k -mfpu=vfp -mfloat-abi=hard -marm")
set(CMAKE_C_FLAGS_INIT "${KESTAL_CONSOLE_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KESTAL_CONSOLE_CPU_FLAGS}")
# Each program names its system-call layer (libnosys, or semihosting), so
# configuration links nothing.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# qemu-arm runs a bare-metal program whose system calls go by semihosting.
find_program(KESTAL_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KESTAL_QEMU_ARM}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
