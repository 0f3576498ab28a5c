// PELOMAR.COM: the demo on the PC it runs on.

#include "dos/dos_machine.h"
#include "dos/start.h"
#include "driver/run_demo.h"

extern "C" [[noreturn]] void dos_main() {
    pelomar::dos::run_static_constructors();
    pelomar::driver::run_demo(pelomar::dos::the_machine());
}
