#include "tests/jbp1/independent_jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr common) { std::longjmp(reinterpret_cast<ErrorJump*>(common->err)->jump, 1); }

// The library's errors end in a jump back to the setjmp of the caller.
jpeg_error_mgr* JumpingErrors(ErrorJump& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  return &error.manager;
}

// Blocks in stream order (four luma blocks, then Cb and Cr, a macroblock at a
// time) into libjpeg's per-component block rows.
void FillCoefficients(const QuantisedPicture& picture, jpeg_compress_struct& cinfo, jvirt_barray_ptr* arrays) {
  const int columns = MacroblockAligned(picture.width) / 16;
  const int rows = MacroblockAligned(picture.height) / 16;
  std::size_t b = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      for (int i = 0; i < 6; ++i, ++b) {
        const int component = i < 4 ? 0 : i - 3;
        const int blockRow = i < 4 ? 2 * row + (i >> 1) : row;
        const int blockColumn = i < 4 ? 2 * column + (i & 1) : column;
        JBLOCKARRAY line = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[component],
                                                            static_cast<JDIMENSION>(blockRow), 1, TRUE);
        for (int k = 0; k < 64; ++k) line[0][blockColumn][k] = picture.blocks[64 * b + k];
      }
    }
  }
}

// What the library's errors jump back past lives in the caller: the buffer
// it allocates (freed by the caller) and the pixels.
bool Encode(const QuantisedPicture& picture, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo{};
  ErrorJump error{};
  cinfo.err = JumpingErrors(error);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(MacroblockAligned(picture.width));
  cinfo.image_height = static_cast<JDIMENSION>(MacroblockAligned(picture.height));
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  unsigned int luma[64], chroma[64];
  for (int k = 0; k < 64; ++k) {
    luma[k] = picture.luma[k];
    chroma[k] = picture.chroma[k];
  }
  // At scale 100 the tables are taken as they stand.
  jpeg_add_quant_table(&cinfo, 0, luma, 100, TRUE);
  jpeg_add_quant_table(&cinfo, 1, chroma, 100, TRUE);
  cinfo.optimize_coding = TRUE;
  jvirt_barray_ptr arrays[3];
  for (int c = 0; c < 3; ++c) {
    jpeg_component_info& component = cinfo.comp_info[c];
    component.quant_tbl_no = c == 0 ? 0 : 1;
    const int blocksAcross = MacroblockAligned(picture.width) / 16 * (c == 0 ? 2 : 1);
    const int blocksDown = MacroblockAligned(picture.height) / 16 * (c == 0 ? 2 : 1);
    arrays[c] = (*cinfo.mem->request_virt_barray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE, static_cast<JDIMENSION>(blocksAcross),
        static_cast<JDIMENSION>(blocksDown), static_cast<JDIMENSION>(component.v_samp_factor));
  }
  jpeg_write_coefficients(&cinfo, arrays);
  FillCoefficients(picture, cinfo, arrays);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool DecodeFile(const unsigned char* file, unsigned long size, J_COLOR_SPACE colour,
                std::vector<std::uint8_t>& pixels) {
  jpeg_decompress_struct cinfo{};
  ErrorJump error{};
  cinfo.err = JumpingErrors(error);
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file, size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = colour;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{cinfo.output_width} * 3;
  pixels.assign(stride * cinfo.output_height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pixels[stride * cinfo.output_scanline];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

IndependentDecode DecodeWithLibjpeg(const QuantisedPicture& picture) {
  unsigned char* file = nullptr;
  unsigned long size = 0;
  IndependentDecode decoded;
  if (!Encode(picture, &file, &size) || !DecodeFile(file, size, JCS_RGB, decoded.rgb) ||
      !DecodeFile(file, size, JCS_YCbCr, decoded.ycc)) {
    decoded = {};
  }
  std::free(file);
  return decoded;
}

// <jpeglib.h> defines TRUE and FALSE as macros: they end with this file, so
// that the platform's constants of those names still compile in the test files
// built in one unit with it.
#undef TRUE
#undef FALSE
