// The implementations of the stb headers this module uses, compiled once and without our warnings
// (they are third-party code). Only the formats we dispatch to are built in, so stb never guesses
// a format of its own.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
