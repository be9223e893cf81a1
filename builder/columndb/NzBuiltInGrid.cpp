// The nodes of the built-in NZGD49-to-NZGD2000 grid: 141 x 141 pairs of
// 32-bit floats (latitude and longitude shift in degrees, east positive), row
// by row from 48 S, each row from 166 E. The file is written at build time by
// nzgridgen into the build folder and embedded here as read-only data.

#ifndef CORVANE_NZGRID_NODES
#error "CORVANE_NZGRID_NODES names the generated node file"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl corvane_nz_grid_nodes\n"
        ".hidden corvane_nz_grid_nodes\n"
        "corvane_nz_grid_nodes:\n"
        ".incbin \"" CORVANE_NZGRID_NODES "\"\n"
        ".globl corvane_nz_grid_nodes_end\n"
        ".hidden corvane_nz_grid_nodes_end\n"
        "corvane_nz_grid_nodes_end:\n"
        ".popsection\n");
