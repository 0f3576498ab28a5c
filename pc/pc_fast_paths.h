#pragma once

// The fast paths of the PC's machine operations, each beside its slow twin. The slow twin is
// the definition: the port accesses of machine/machine.cpp, made through Pc::out8 and Pc::in8,
// which decode the port (Board::io_write, Board::io_read) and reach the device. A fast path
// is a shortcut to the same effect, in pc_fast_paths.cpp (the timer interrupt's in
// board_interrupts.cpp): it reaches the device directly where nothing can come between, and
// otherwise goes the slow way. A port trace sees every write, so with a trace on the
// operations that write ports take their slow twins. Each pair is held equal by a test that
// runs both ways and compares what a program and a listener see.
//
// set_timer2_count (43h ← B0h, 42h ← low byte, 42h ← high byte)
//   slow:  Machine::set_timer2_count → out8 → Board::timer_write, three times
//   fast:  with no event of the clock in the three bus cycles, Speaker::reload does all three;
//          otherwise Board::reload_timer2_write_by_write, each write with its own entry
//   test:  tests/pc/timer2_reload_test.cpp, TheShortWayGivesTheCountsAndSoundOfThePortWrites
//
// write_lpt_data (a parallel port's data register ← the DAC level)
//   slow:  Machine::write_lpt_data → out8 → Board::lpt_data_write (through
//          write_lpt_data_by_port, out of line)
//   fast:  with no event in the bus cycle and no change of the speaker due by its end, the
//          level goes to the port and the sound directly
//   test:  tests/pc/ports_test.cpp, ParallelPortData.TheDirectWriteReachesWhatThePortWrite-
//          Reaches and TheDirectWriteTakesWhatIsDueInTheOrderOfThePortWrite
//
// end_of_interrupt (20h ← 20h)
//   slow:  Machine::end_of_interrupt → out8 → Pic::write_command
//   fast:  with no event in the bus cycle, Pic::end_of_interrupt
//   test:  tests/pc/clock_and_interrupts_test.cpp, TheFrameWaitTakesTheInterruptsAsPolling-
//          ThePortDoes (its routines end with it, traced and not), and the second lpt test
//
// wait_for_frame (in8 from 3DAh until a retrace ends, then until one begins)
//   slow:  Machine::wait_for_frame → in8 → Board::read_input_status
//   fast:  Board::poll_input_status_until, without the decode, taking the timer interrupt
//          directly while it spins
//   test:  TheFrameWaitTakesTheInterruptsAsPollingThePortDoes
//
// fill_bytes (as many write_byte calls)
//   slow:  Machine::fill_bytes → write_byte per byte
//   fast:  runs of plain video-memory writes before the next event and scan line at once
//   test:  tests/pc/vga_test.cpp, VideoMemoryFill.IsThatManyByteWrites
//
// read_byte below the video window
//   slow:  Pc::read_byte_indirectly → Board::memory_read
//   fast:  Machine::read_byte loads the byte from the memory offered to it
//   test:  tests/pc/ports_test.cpp, PowerOnPorts.AMemoryReadGivesTheSameByteEitherWay
//
// the timer interrupt while the main flow waits
//   slow:  the clock's event loop to the rise, Board::timer0_rises, then
//          Board::deliver_interrupts
//   fast:  Board::take_timer_interrupt_directly
//   test:  tests/pc/scheduler_test.cpp, TheTimersRiseIsReachedDirectlyExactlyWhenItIsThe-
//          FirstEventWithinTheLimit; tests/pc/clock_and_interrupts_test.cpp, Pic.ARequest-
//          TakenAtOnceIsARequestAndItsAcknowledgement and IdlingInOneCallTakesTheInterrupts-
//          AsIdlingInSteps
