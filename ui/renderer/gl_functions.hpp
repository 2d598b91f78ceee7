#pragma once

// The OpenGL 3.3 core functions the renderer calls, loaded through the context's own loader
// (Windows' opengl32 exports only OpenGL 1.1, so every call goes through these pointers on both
// builds). One X-macro row per function: its name and its signature.

#include <SDL_opengl.h>

namespace ui::gl {

// clang-format off
#define UI_GL_FUNCTIONS(X) \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture) \
    X(PFNGLATTACHSHADERPROC, AttachShader) \
    X(PFNGLBINDBUFFERPROC, BindBuffer) \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
    X(decltype(&::glBindTexture), BindTexture) \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
    X(decltype(&::glBlendFunc), BlendFunc) \
    X(PFNGLBUFFERDATAPROC, BufferData) \
    X(decltype(&::glClear), Clear) \
    X(decltype(&::glClearColor), ClearColor) \
    X(PFNGLCOMPILESHADERPROC, CompileShader) \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram) \
    X(PFNGLCREATESHADERPROC, CreateShader) \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram) \
    X(PFNGLDELETESHADERPROC, DeleteShader) \
    X(decltype(&::glDeleteTextures), DeleteTextures) \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays) \
    X(decltype(&::glDisable), Disable) \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced) \
    X(decltype(&::glEnable), Enable) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
    X(decltype(&::glFinish), Finish) \
    X(PFNGLGENBUFFERSPROC, GenBuffers) \
    X(decltype(&::glGenTextures), GenTextures) \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) \
    X(decltype(&::glGetError), GetError) \
    X(decltype(&::glGetIntegerv), GetIntegerv) \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv) \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) \
    X(PFNGLGETSHADERIVPROC, GetShaderiv) \
    X(decltype(&::glGetString), GetString) \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) \
    X(PFNGLLINKPROGRAMPROC, LinkProgram) \
    X(decltype(&::glPixelStorei), PixelStorei) \
    X(decltype(&::glReadPixels), ReadPixels) \
    X(decltype(&::glScissor), Scissor) \
    X(PFNGLSHADERSOURCEPROC, ShaderSource) \
    X(decltype(&::glTexImage2D), TexImage2D) \
    X(decltype(&::glTexParameteri), TexParameteri) \
    X(decltype(&::glTexSubImage2D), TexSubImage2D) \
    X(PFNGLUNIFORM1FPROC, Uniform1f) \
    X(PFNGLUNIFORM1IPROC, Uniform1i) \
    X(PFNGLUNIFORM2FPROC, Uniform2f) \
    X(PFNGLUNIFORM4FPROC, Uniform4f) \
    X(PFNGLUNIFORMMATRIX3X2FVPROC, UniformMatrix3x2fv) \
    X(PFNGLUSEPROGRAMPROC, UseProgram) \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
    X(decltype(&::glViewport), Viewport)
// clang-format on

struct Functions {
#define UI_GL_DECLARE(type, name) type name = nullptr;
    UI_GL_FUNCTIONS(UI_GL_DECLARE)
#undef UI_GL_DECLARE
};

// OpenGL 1.1 functions have no pointer types in SDL's headers; their prototypes give them.

// Loads every function through `get_proc`; false (with the missing name) when one is absent.
using GetProcAddress = void* (*)(const char* name);
bool load(Functions& functions, GetProcAddress get_proc, const char** missing);

}  // namespace ui::gl
