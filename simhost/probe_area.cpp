// The first bytes of the image's code, host address 0x401000: the linker places input section
// .init ahead of all other code. The host writes the build's probe bytes here at start-up;
// nothing ever executes them.
asm(".section .init,\"xr\"\n"
    ".globl _simhostProbeArea\n"
    "_simhostProbeArea:\n"
    ".fill 64,1,0xCC\n"
    ".text\n");
