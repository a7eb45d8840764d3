// Preloaded into a runner that draws headless (--capture): times every frame it draws, without
// any change to the runner, so two builds of any age are measured the same way.
//
// A frame ends where the GLES backend leaves its framebuffer (glBindFramebuffer to 0). There we
// wait for the rasteriser (glFinish), as a window's swap would, and write one line to the file
// named by FRAME_CLOCK_OUT: the frame's number, its wall time since the previous frame ended, the
// part of it from the frame list's first framebuffer bind on (the drawing), and the processor
// time all of the process's threads spent on it (which a busy machine changes far less than the
// wall time), in milliseconds.
#define _GNU_SOURCE
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*BindFramebufferFn)(GLenum, GLuint);
typedef void (*FinishFn)(void);

static FILE* out;
static double frameEnd, drawStart, frameCpu;
static long frame;

static double Ms(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

static double NowMs(void) { return Ms(CLOCK_MONOTONIC); }

__attribute__((constructor)) static void Open(void) {
    const char* path = getenv("FRAME_CLOCK_OUT");
    out = path ? fopen(path, "w") : NULL;
    frameEnd = NowMs();
    frameCpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
}

__attribute__((destructor)) static void Close(void) {
    if (out) fclose(out);
}

void glBindFramebuffer(GLenum target, GLuint framebuffer) {
    static BindFramebufferFn next;
    static FinishFn finish;
    if (!next) {
        next = (BindFramebufferFn)dlsym(RTLD_NEXT, "glBindFramebuffer");
        finish = (FinishFn)dlsym(RTLD_NEXT, "glFinish");
    }
    if (target == GL_FRAMEBUFFER && framebuffer != 0 && drawStart == 0.0) drawStart = NowMs();
    next(target, framebuffer);
    if (target != GL_FRAMEBUFFER || framebuffer != 0 || drawStart == 0.0) return;
    finish();
    const double now = NowMs(), cpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    if (out) fprintf(out, "%ld %.3f %.3f %.3f\n", frame, now - frameEnd, now - drawStart, cpu - frameCpu);
    ++frame;
    frameEnd = now;
    frameCpu = cpu;
    drawStart = 0.0;
}
