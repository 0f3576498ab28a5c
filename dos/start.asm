; Start-up and interrupt entries of the DOS build, a .COM program: one segment for code,
; data and stacks, loaded by DOS at offset 100h after the program segment prefix, with
; CS = DS = ES = SS. The C++ code, compiled for real mode with 32-bit operands, relies on
; DS = ES = SS = that segment and on the upper halves of ESP and EBP being zero.

BITS 16

extern dos_main
extern dos_timer_interrupt
extern dos_break_requested
extern __bss_start
extern __bss_end

global _start
global timer_entry
global break_entry
global critical_error_entry

section .text.start

_start:
        cld
        ; .bss is not in the file: clear it, on the stack that DOS gave us (near FFFEh,
        ; above everything of ours), then move onto our own.
        mov di, __bss_start
        mov cx, __bss_end
        sub cx, di
        xor al, al
        rep stosb
        cli
        mov esp, main_stack_top
        sti
        xor ebp, ebp
        call dword dos_main
.stop:  hlt                             ; dos_main ends in the DOS terminate service
        jmp .stop

section .text

; Timer interrupt (IRQ 0, vector 08h) while the player is installed. It may come in the
; middle of a DOS or BIOS call, on any stack and with any segments: everything is saved, the
; C++ routine runs on a stack of its own and sends the end of interrupt itself. Interrupts
; stay disabled throughout, so the entry is never re-entered.
timer_entry:
        push ds
        push es
        push fs
        push gs
        pushad
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov [interrupted_ss], ss
        mov [interrupted_esp], esp
        mov ss, ax                      ; no interrupt comes between these two moves
        mov esp, interrupt_stack_top
        xor ebp, ebp
        cld
        call dword dos_timer_interrupt
        mov ss, [interrupted_ss]
        mov esp, [interrupted_esp]
        popad
        pop gs
        pop fs
        pop es
        pop ds
        iret

; Ctrl-Break (vector 1Bh, from the BIOS keyboard interrupt) and Ctrl-C (vector 23h, from DOS):
; only noted; the main flow ends the program cleanly at its next machine call. Returning with
; IRET tells DOS to go on with the call it was in.
break_entry:
        mov byte [cs:dos_break_requested], 1
        iret

; DOS critical error (vector 24h): answer "fail", so that the call that met the error
; returns with carry set instead of asking the user to abort, retry or ignore.
critical_error_entry:
        mov al, 3
        iret

section .bss

alignb 4
interrupted_esp: resd 1
interrupted_ss:  resw 1

; The stack of the main flow and that of the timer interrupt.
alignb 16
main_stack:      resb 6144
main_stack_top:
alignb 16
interrupt_stack: resb 1024
interrupt_stack_top:
