/*
 * Decodes JPEG streams with the system libjpeg, loaded at run time from libjpeg.so.62, either to
 * output samples or to each component's quantised DCT coefficients. A Library built once on first
 * use holds the dlopen handle and the resolved function pointers. readStream installs an error
 * manager that gathers every message into a fixed buffer and longjmps back on a fatal error, so a
 * bad stream returns false with its messages instead of ending the process. The exported functions
 * all go through read, which decodes nothing and reports that in messages when the library did not
 * load.
 */
#include "tests/jpeglib/jpeg_reference_library.h"

#include <dlfcn.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// A symbol dlsym cannot find leaves its pointer null.
struct Library {
  void* handle = nullptr;
  decltype(&jpeg_std_error) stdError = nullptr;
  decltype(&jpeg_CreateDecompress) create = nullptr;
  decltype(&jpeg_mem_src) memorySource = nullptr;
  decltype(&jpeg_read_header) readHeader = nullptr;
  decltype(&jpeg_read_coefficients) readCoefficients = nullptr;
  decltype(&jpeg_start_decompress) start = nullptr;
  decltype(&jpeg_read_scanlines) readScanlines = nullptr;
  decltype(&jpeg_finish_decompress) finish = nullptr;
  decltype(&jpeg_destroy_decompress) destroy = nullptr;

  Library() {
    // RTLD_NOW resolves the library's symbols at load time; RTLD_LOCAL keeps its symbols from
    // resolving references in libraries loaded later.
    handle = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    load(stdError, "jpeg_std_error");
    load(create, "jpeg_CreateDecompress");
    load(memorySource, "jpeg_mem_src");
    load(readHeader, "jpeg_read_header");
    load(readCoefficients, "jpeg_read_coefficients");
    load(start, "jpeg_start_decompress");
    load(readScanlines, "jpeg_read_scanlines");
    load(finish, "jpeg_finish_decompress");
    load(destroy, "jpeg_destroy_decompress");
  }
  template <typename F>
  void load(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
  }
  // Counts as loaded when the handle and these two functions resolved; the other pointers are not
  // checked here.
  bool loaded() const { return handle != nullptr && destroy != nullptr && finish != nullptr; }
};

const Library& library() {
  // A function-local static: built on the first call, with thread-safe initialisation under C++11,
  // and shared by every later call.
  static const Library instance;
  return instance;
}

// Error manager that jumps back instead of exiting and collects every message.
struct Errors {
  // Must stay the first member, because collect and jumpBack cast cinfo->err, which points at it,
  // back to Errors.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char text[4096];
  // Bytes of text filled so far, never more than sizeof text - 1.
  std::size_t used;
};

// Appends one formatted message and a newline. snprintf truncates at the buffer's end and used is
// capped at 4095, so later calls have room only for the terminator. With used at 4090 and a
// 20-character message, 5 characters and the terminator are stored, and used becomes 4095.
void collect(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<Errors*>(cinfo->err);
  char line[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, line);
  const int written = std::snprintf(errors->text + errors->used, sizeof errors->text - errors->used, "%s\n", line);
  if (written > 0) errors->used = std::min(sizeof errors->text - 1, errors->used + static_cast<std::size_t>(written));
}

// Replaces error_exit, which libjpeg requires never to return. It records the message, then
// resumes at readStream's setjmp with value 1.
[[noreturn]] void jumpBack(j_common_ptr cinfo) {
  collect(cinfo);
  std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->back, 1);
}

// Only trivially destructible locals live between setjmp and longjmp.
struct DecodeOptions {
  bool plain = false;  // integer transform, repeated chroma
  bool keepYcc = false;
  int scaleDenom = 1;
  bool smooth = false;  // interpolated chroma instead of repeated
};

bool readStream(const std::vector<std::uint8_t>& stream, bool samples, const DecodeOptions& options,
                ReferenceRead& result) {
  const Library& lib = library();
  // Zero-initialised, so text starts as an empty string and used at 0.
  Errors errors{};
  jpeg_decompress_struct cinfo{};
  cinfo.err = lib.stdError(&errors.manager);
  // Set after jpeg_std_error, which fills in the defaults these two replace.
  errors.manager.error_exit = jumpBack;
  errors.manager.output_message = collect;
  // Non-zero only after jumpBack; jpeg_destroy_decompress releases whatever the library had
  // allocated so far.
  if (setjmp(errors.back) != 0) {
    lib.destroy(&cinfo);
    result.messages = errors.text;
    return false;
  }
  // Passing the header's version and struct size lets libjpeg reject a mismatched struct through
  // error_exit, which lands in the branch above.
  lib.create(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  lib.memorySource(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
  lib.readHeader(&cinfo, TRUE);
  result.progressive = cinfo.progressive_mode != 0;
  result.width = static_cast<int>(cinfo.image_width);
  result.height = static_cast<int>(cinfo.image_height);
  if (samples) {
    // Without plain, the defaults jpeg_read_header set for DCT method, upsampling and scaling
    // apply.
    if (options.plain) {
      cinfo.dct_method = JDCT_ISLOW;
      cinfo.do_fancy_upsampling = options.smooth ? TRUE : FALSE;
      cinfo.do_block_smoothing = FALSE;
      cinfo.scale_num = 1;
      cinfo.scale_denom = static_cast<unsigned>(options.scaleDenom);
      // Only a YCbCr stream is asked for YCbCr output; other colour spaces keep the default
      // conversion.
      if (options.keepYcc && cinfo.jpeg_color_space == JCS_YCbCr) cinfo.out_color_space = JCS_YCbCr;
    }
    lib.start(&cinfo);
    result.outputComponents = cinfo.output_components;
    const std::size_t rowBytes = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
    result.samples.resize(rowBytes * cinfo.output_height);
    // One scanline per call, written straight into its row of result.samples.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = result.samples.data() + rowBytes * cinfo.output_scanline;
      lib.readScanlines(&cinfo, &row, 1);
    }
  } else {
    // The coefficient path reads no samples. Each component's coefficients are appended block by
    // block and row by row, 64 per block, so a component 3 blocks wide and 2 high gives 384
    // values.
    jvirt_barray_ptr* arrays = lib.readCoefficients(&cinfo);
    result.components.resize(static_cast<std::size_t>(cinfo.num_components));
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& info = cinfo.comp_info[c];
      ReferenceComponent& component = result.components[static_cast<std::size_t>(c)];
      component.id = info.component_id;
      component.h = info.h_samp_factor;
      component.v = info.v_samp_factor;
      component.quantTable = info.quant_tbl_no;
      component.widthInBlocks = static_cast<int>(info.width_in_blocks);
      component.heightInBlocks = static_cast<int>(info.height_in_blocks);
      for (JDIMENSION y = 0; y < info.height_in_blocks; ++y) {
        JBLOCKARRAY rows =
            cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], y, 1, FALSE);
        for (JDIMENSION x = 0; x < info.width_in_blocks; ++x) {
          component.coefficients.insert(component.coefficients.end(), rows[0][x], rows[0][x] + DCTSIZE2);
        }
      }
    }
  }
  // Warnings are read after finish, so those raised at the end of the stream count too.
  lib.finish(&cinfo);
  result.warnings = static_cast<int>(errors.manager.num_warnings);
  lib.destroy(&cinfo);
  result.messages = errors.text;
  return true;
}

ReferenceRead read(const std::vector<std::uint8_t>& stream, bool samples, const DecodeOptions& options = {}) {
  ReferenceRead result;
  if (!library().loaded()) {
    result.messages = "libjpeg.so.62 not loaded";
    return result;
  }
  result.ok = readStream(stream, samples, options, result);
  return result;
}

}  // namespace

bool ReferenceLibraryLoaded() { return library().loaded(); }

ReferenceRead ReadCoefficientsWithReference(const std::vector<std::uint8_t>& stream) { return read(stream, false); }

ReferenceRead DecodeSamplesWithReference(const std::vector<std::uint8_t>& stream) { return read(stream, true); }

// Plain decode: integer transform, repeated or interpolated chroma, optional YCbCr output and a
// 1/scaleDenom scale.
ReferenceRead DecodePlainWithReference(const std::vector<std::uint8_t>& stream, bool keepYcc, int scaleDenom,
                                       bool smooth) {
  return read(stream, true, DecodeOptions{true, keepYcc, scaleDenom, smooth});
}

// <jpeglib.h> defines TRUE and FALSE as macros: they end with this file, so
// that the platform's constants of those names still compile in the test files
// built in one unit with it.
#undef TRUE
#undef FALSE
