#include "driver/run_demo.h"

#include <cstdlib>
#include <string>

#include "driver/start_up.h"
#include "machine/data_files.h"
#include "pictures/pictures.h"
#include "player/player.h"
#include "scroller/scroller.h"

namespace pelomar::driver {

namespace {

struct ScriptState {
    std::uint8_t saved_interrupt_mask = 0;
    bool mask_restricted = false;  // the timer-only mask is in force
    int scene = 0;                 // the scene whose steps run, 1–3; 0 before the first
};

ScriptState& script() {
    static ScriptState s;
    return s;
}

// Every static state of the demo at its program-start values, so that a run never depends on
// an earlier one in the same process.
void start_program() {
    script() = ScriptState{};
    machine::reset_data_file_state();
    player::reset_player_state();
    pictures::reset_pictures_state();
    scroller::reset_scroller_state();
}

// A data file that cannot be opened ends the run as a normal end would leave the machine
// (text mode, the interrupt mask as found, the timer at its slow rate), with one line that
// names the file and the reason. The player is never installed while a file is opened.
[[noreturn]] void end_after_failed_open(machine::Machine& m, std::string_view name,
                                        machine::DosError error) {
    m.set_display_mode(machine::display_mode::text);
    if (script().mask_restricted) {
        m.write_interrupt_mask(script().saved_interrupt_mask);
    }
    m.disable_interrupts();
    m.set_timer0_divisor(machine::largest_timer_divisor);
    m.enable_interrupts();
    m.print_error("pelomar: cannot open data file " + std::string(name) + ": " +
                  std::string(machine::describe(error)) + "\n");
    m.terminate(1);
    std::abort();  // terminate unwinds; a call through the vtable is not known not to return
}

void load_module_file(machine::Machine& m, std::string_view name) {
    machine::open_data_file(m, name);
    player::load_module(m);
    machine::close_data_file(m);
}

// Read whole into the picture buffer and decoded into video memory at the scene's size.
void load_picture(machine::Machine& m, const machine::SceneFiles& scene) {
    pictures::picture_geometry() = {scene.rows, scene.bytes_per_plane_row};
    machine::open_data_file(m, scene.picture);
    machine::measure_file(m);
    machine::read_whole_file(m, machine::picture_buffer, scene.picture_limit);
    machine::close_data_file(m);
    pictures::decode_picture(m);
}

void load_font(machine::Machine& m) {
    machine::open_data_file(m, machine::data_file::scroller_font);
    machine::read_font_file(m, machine::font_buffer, 0);
    machine::close_data_file(m);
}

// From scene 1's frame loop to the end only the timer interrupts, also during the loads.
void restrict_interrupts_to_timer(machine::Machine& m) {
    script().saved_interrupt_mask = m.read_interrupt_mask();
    m.write_interrupt_mask(timer_only_mask);
    script().mask_restricted = true;
}

void restore_interrupt_mask(machine::Machine& m) {
    m.write_interrupt_mask(script().saved_interrupt_mask);
    script().mask_restricted = false;
}

// The profile is put in force before the first load: the loader converts the notes with
// its step divisor.
void start_up(machine::Machine& m) {
    check_load_address(m);
    choose_output_device(m);
    m.set_display_mode(machine::display_mode::graphics);
    apply_output_profile();
}

// Scene 1 loads its module while the screen still shows, installs the player while it is
// dark, and is the only scene that waits for Escape's release (in its frame loop).
void play_bouncing_picture(machine::Machine& m) {
    script().scene = 1;
    const machine::SceneFiles& scene = machine::scene_files[0];
    load_module_file(m, scene.module);
    m.set_video_refresh(false);
    load_picture(m, scene);
    player::install_player(m);
    pictures::set_bounce_palette(m);
    m.set_video_refresh(true);
    restrict_interrupts_to_timer(m);
    pictures::run_bounce_scene(m);
    player::remove_player(m);
}

// Scene 2 decodes its picture before its module and font are loaded over the picture
// buffer, and shows the screen before it installs the player.
void play_text_scroller(machine::Machine& m) {
    script().scene = 2;
    const machine::SceneFiles& scene = machine::scene_files[1];
    scroller::set_up_split_screen(m);
    m.set_video_refresh(false);
    load_picture(m, scene);
    load_module_file(m, scene.module);
    load_font(m);
    scroller::set_scroller_palette(m);
    m.set_video_refresh(true);
    player::install_player(m);
    scroller::run_scroller_scene(m);
    player::remove_player(m);
}

// Scene 3 sets up its screen before the screen goes dark; its player runs on into the end.
void play_rolling_picture(machine::Machine& m) {
    script().scene = 3;
    const machine::SceneFiles& scene = machine::scene_files[2];
    pictures::set_up_roll_screen(m);
    m.set_video_refresh(false);
    load_module_file(m, scene.module);
    load_picture(m, scene);
    player::install_player(m);
    m.set_video_refresh(true);
    pictures::run_roll_scene(m);
}

// Text mode and the interrupt mask as found, then the player removed, and exit code 0.
[[noreturn]] void end_demo(machine::Machine& m) {
    m.set_display_mode(machine::display_mode::text);
    restore_interrupt_mask(m);
    player::remove_player(m);
    m.terminate(0);
    std::abort();  // terminate unwinds and never comes back here
}

}  // namespace

std::uint8_t saved_interrupt_mask() {
    return script().saved_interrupt_mask;
}

int current_scene() {
    return script().scene;
}

void run_demo(machine::Machine& m) {
    start_program();
    machine::set_open_failure_handler(end_after_failed_open);
    start_up(m);
    play_bouncing_picture(m);
    play_text_scroller(m);
    play_rolling_picture(m);
    end_demo(m);
}

}  // namespace pelomar::driver
