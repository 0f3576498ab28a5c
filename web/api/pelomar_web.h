#pragma once

// The C interface between the demo on its emulated PC and a web page: the only surface that
// JavaScript sees. The page creates the machine, runs it one frame at a time, takes each
// frame's picture and sound, and presses and releases keys between frames.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelomarDemo PelomarDemo;

enum {
    PELOMAR_FRAME_WIDTH = 640,   // pixels of a frame
    PELOMAR_FRAME_HEIGHT = 400,  // rows of a frame, one per scan line
};

// Powers on a PC whose DOS finds the seven data files in `data_dir`. `key_script` is a key
// script as for --keys (may be empty); `sample_rate` the sound output's rate in Hz
// (8,000 to 384,000); `stop_after_frame` switches the machine off at the end of that frame,
// 0 for never. Returns null when an argument is wrong; pelomar_create_error then says why.
PelomarDemo* pelomar_create(const char* data_dir, const char* key_script, uint32_t sample_rate,
                            uint32_t stop_after_frame);
// Why the last pelomar_create returned null; empty after one that succeeded.
const char* pelomar_create_error(void);
// Switches the machine off and frees it, also in the middle of the demo. Null is ignored.
void pelomar_destroy(PelomarDemo* demo);

// Runs the machine to the end of the next frame, or to the end of the demo if it exits or
// passes the stop frame first; pelomar_ended then tells which. It returns nothing because in
// WebAssembly the call is suspended and resumed on the way, and a value that it returned
// would not reach JavaScript.
void pelomar_run_frame(PelomarDemo* demo);
// 1 once the demo has ended.
int pelomar_ended(const PelomarDemo* demo);
// The exit code of the demo that ended by itself; -1 while it runs or when it was switched off.
int pelomar_exit_code(const PelomarDemo* demo);
// Why the run failed in the host (it ran out of memory, for one); empty when it did not.
const char* pelomar_failure(const PelomarDemo* demo);

// The number of the frame that the last pelomar_run_frame finished (0: none yet).
uint32_t pelomar_frame_number(const PelomarDemo* demo);
// That frame's picture: PELOMAR_FRAME_WIDTH × PELOMAR_FRAME_HEIGHT pixels, 4 bytes each
// (red, green, blue, 255), row after row. Valid until the next call on this demo; null
// before the first frame and after the end.
const uint8_t* pelomar_frame_pixels(PelomarDemo* demo);

// The sound made during the last pelomar_run_frame: 16-bit mono samples at the sample rate.
// Valid until the next pelomar_run_frame.
const int16_t* pelomar_sound_samples(const PelomarDemo* demo);
uint32_t pelomar_sound_count(const PelomarDemo* demo);

// The scene that runs, its loading included, as this machine shows it (the scene of the data
// file that its DOS opened last): 1 to 3, or 0 before the first, at the prompt.
int pelomar_scene(const PelomarDemo* demo);

// The virtual time since power-on, in seconds.
double pelomar_seconds(const PelomarDemo* demo);

// A key goes down or comes up now. Keys are named as in key scripts ("esc", "1", "a").
// Returns 0 for a name that the keyboard does not have, or once the demo has ended.
int pelomar_key_down(PelomarDemo* demo, const char* name);
int pelomar_key_up(PelomarDemo* demo, const char* name);

#ifdef __cplusplus
}
#endif
