// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

// The resolver every slot of a lazily bound table first holds (lazy_binding.h). A stub
// jumps here with the table in r10 and its slot's address in r11, the caller's return
// address on top of the stack and the arguments as the call left them: in rdi, rsi, rdx,
// rcx, r8, r9, xmm0-xmm7, on the stack, and the number of vector registers a variadic
// call uses in al. Those are kept across the binding, then the jump through the now bound
// slot reaches the function as if it had been called directly. A failure to bind leaves
// as a C++ exception: the frame below describes itself for the unwinder.

    .section .note.GNU-stack,"",@progbits
    .text
    .p2align 4
    .globl plontrim_lazy_resolve
    .hidden plontrim_lazy_resolve
    .type plontrim_lazy_resolve,@function
plontrim_lazy_resolve:
    .cfi_startproc
    endbr64
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    // The call pushed 8 bytes and so did rbp: rsp is 16-byte aligned here, and stays so
    // below nine general registers (72 bytes, padded to 80) and eight vector ones (128).
    subq $208, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movq %r10, 56(%rsp)
    movq %r11, 64(%rsp)
    movaps %xmm0, 80(%rsp)
    movaps %xmm1, 96(%rsp)
    movaps %xmm2, 112(%rsp)
    movaps %xmm3, 128(%rsp)
    movaps %xmm4, 144(%rsp)
    movaps %xmm5, 160(%rsp)
    movaps %xmm6, 176(%rsp)
    movaps %xmm7, 192(%rsp)
    movq %r10, %rdi
    call plontrim_lazy_bind
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movq 48(%rsp), %rax
    movq 64(%rsp), %r11
    movaps 80(%rsp), %xmm0
    movaps 96(%rsp), %xmm1
    movaps 112(%rsp), %xmm2
    movaps 128(%rsp), %xmm3
    movaps 144(%rsp), %xmm4
    movaps 160(%rsp), %xmm5
    movaps 176(%rsp), %xmm6
    movaps 192(%rsp), %xmm7
    leave
    .cfi_def_cfa %rsp, 8
    .cfi_restore %rbp
    jmp *(%r11)
    .cfi_endproc
    .size plontrim_lazy_resolve, .-plontrim_lazy_resolve

    .section .note.gnu.property,"a"
    .p2align 3
    .long 4
    .long 16
    .long 5
    .asciz "GNU"
    .long 0xc0000002
    .long 4
    .long 3
    .p2align 3
