// D3DX 9 stand-in: JPEG files through libjpeg-turbo.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "d3dx9/ImageDecoder.h"

namespace d3dx9 {
namespace {

struct CJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<CJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (corrupt or truncated data) are counted, not printed; any of them fails the
// decode, so that a damaged file never becomes a half-grey texture.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
}

// Everything after setjmp that longjmp might skip lives in the caller: no destructors here.
bool DecodeInto(jpeg_decompress_struct& cinfo, CJpegError& err, const std::uint8_t* data, std::size_t size,
                CDecodedImage& image, std::string& error)
{
    if (setjmp(err.jump)) {
        error = err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        error = "no JPEG image";
        return false;
    }
    if (!IsAcceptedImageSize(cinfo.image_width, cinfo.image_height)) {
        error = "image too large";
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        error = "CMYK JPEG files are not supported";
        return false;
    }
    // Little-endian ARGB words are B, G, R, A bytes.
    cinfo.out_color_space = JCS_EXT_BGRA;
    // The decoder's working memory is bounded too (progressive files buffer coefficients).
    cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        error = "unexpected JPEG output layout";
        return false;
    }
    image.width = cinfo.output_width;
    image.height = cinfo.output_height;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(image.pixels.data() +
                                                   static_cast<std::size_t>(cinfo.output_scanline) * image.width);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            error = "JPEG data ended early";
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    if (cinfo.err->num_warnings > 0) {
        error = "corrupt or truncated JPEG data";
        return false;
    }
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, CDecodedImage& image, std::string* pError)
{
    image = {};
    std::string error;
    if (!data || size < 4) {
        if (pError)
            *pError = "no JPEG data";
        return false;
    }
    jpeg_decompress_struct cinfo{};
    CJpegError err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnJpegError;
    err.base.emit_message = OnJpegMessage;
    const bool ok = DecodeInto(cinfo, err, data, size, image, error);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        image = {};
        if (pError)
            *pError = error;
        return false;
    }
    image.bHasAlpha = false;
    return true;
}

}  // namespace d3dx9
