/*
 * Parses MPEG video sequence, GOP and picture headers from the bit stream into plain structs, and
 * maps frame rate and aspect ratio codes to numbers. Each header parser reads its fixed fields at
 * once, so the caller must already have consumed the header's start code. The sequence and picture
 * parsers clear the struct, set MPEG-1 defaults, and then walk the extension start codes that
 * follow. Each extension is sent by its 4-bit identifier to a helper that fills or extends fields,
 * and unknown identifiers are passed over. The sequence parser also derives coded sizes rounded up
 * to macroblock multiples and returns 1 only for a size in range.
 */
#include "converter/mpeg/mpeg_headers.h"

#include <cstring>

namespace reelpack {

namespace {

// Extension identifiers (extension_start_code_identifier).
constexpr int kSequenceExtension = 1;
constexpr int kSequenceDisplayExtension = 2;
constexpr int kQuantMatrixExtension = 3;
constexpr int kSequenceScalableExtension = 5;
constexpr int kPictureDisplayExtension = 7;
constexpr int kPictureCodingExtension = 8;
constexpr int kPictureSpatialScalableExtension = 9;

// Values of scalable_mode that carry extra fields; other modes read only the mode and the layer
// id.
constexpr int kScalableSpatial = 1;
constexpr int kScalableTemporal = 3;

// Values of up to 18 bits fit an int.
int get(MPEG_BIT_STREAM& stream, int bits) { return static_cast<int>(bitsGet(stream, bits)); }

void readMatrix(MPEG_BIT_STREAM& stream, std::uint16_t* matrix) {
  // 64 entries of 8 bits each, stored in the order they are read.
  for (int i = 0; i < 64; ++i) matrix[i] = static_cast<std::uint16_t>(get(stream, 8));
}

// Consumes the next start code when it is an extension and returns its
// identifier; consumes user data on the way when asked to. -1 otherwise.
int nextExtension(MPEG_BIT_STREAM& stream, bool skipUserData) {
  // The loop goes around again only after skipping user data. Any other start code is left
  // unconsumed for the caller, and the end of the data gives -1.
  while (bitsNextStartCode(stream)) {
    const std::uint32_t code = bitsPeek(stream, 32);
    if (code == kUserDataStartCode && skipUserData) {
      // Only the 32-bit code is consumed here; the next search passes over the user bytes.
      bitsSkip(stream, 32);
      continue;
    }
    if (code != kExtensionStartCode) return -1;
    bitsSkip(stream, 32);
    // The identifier follows the code at once, and the extension's body comes after it.
    return get(stream, 4);
  }
  return -1;
}

void parseSequenceExtension(MPEG_BIT_STREAM& stream, MPEG_SEQUENCE_HEADER& h) {
  h.hasSequenceExtension = 1;
  h.profile_and_level_indication = get(stream, 8);
  h.progressive_sequence = get(stream, 1);
  h.chroma_format = get(stream, 2);
  // The extension supplies the high bits above the 12-bit base: base 0 with extension bits 1 gives
  // 4096.
  h.horizontal_size += get(stream, 2) * 4096;
  h.vertical_size += get(stream, 2) * 4096;
  // 262144 is 2^18, so these 12 bits sit above the 18 bits read from the sequence header.
  h.bit_rate_value += get(stream, 12) * 262144;
  bitsSkip(stream, 1);  // marker
  // Likewise, 1024 places these 8 bits above the 10-bit base.
  h.vbv_buffer_size += get(stream, 8) * 1024;
  h.low_delay = get(stream, 1);
  h.frame_rate_extension_n = get(stream, 2);
  h.frame_rate_extension_d = get(stream, 5);
}

void parseSequenceDisplayExtension(MPEG_BIT_STREAM& stream, MPEG_SEQUENCE_HEADER& h) {
  h.hasDisplayExtension = 1;
  h.video_format = get(stream, 3);
  h.colour_description = get(stream, 1);
  // Without the flag, the colour fields keep the 0 left by the memset.
  if (h.colour_description) {
    h.colour_primaries = get(stream, 8);
    h.transfer_characteristics = get(stream, 8);
    h.matrix_coefficients = get(stream, 8);
  }
  h.display_horizontal_size = get(stream, 14);
  bitsSkip(stream, 1);  // marker
  h.display_vertical_size = get(stream, 14);
}

void parseSequenceScalableExtension(MPEG_BIT_STREAM& stream, MPEG_SEQUENCE_HEADER& h) {
  h.hasScalableExtension = 1;
  h.scalable_mode = get(stream, 2);
  h.layer_id = get(stream, 4);
  if (h.scalable_mode == kScalableSpatial) {
    h.lower_layer_prediction_horizontal_size = get(stream, 14);
    bitsSkip(stream, 1);  // marker
    h.lower_layer_prediction_vertical_size = get(stream, 14);
    h.horizontal_subsampling_factor_m = get(stream, 5);
    h.horizontal_subsampling_factor_n = get(stream, 5);
    h.vertical_subsampling_factor_m = get(stream, 5);
    h.vertical_subsampling_factor_n = get(stream, 5);
  } else if (h.scalable_mode == kScalableTemporal) {
    h.picture_mux_enable = get(stream, 1);
    // This flag is only in the stream when muxing is enabled.
    if (h.picture_mux_enable) h.mux_to_progressive_sequence = get(stream, 1);
    h.picture_mux_order = get(stream, 3);
    h.picture_mux_factor = get(stream, 3);
  }
}

void parsePictureCodingExtension(MPEG_BIT_STREAM& stream, MPEG_PICTURE_HEADER& h) {
  h.hasCodingExtension = 1;
  // Row 0 is forward and row 1 backward, the same layout the MPEG-1 defaults fill from
  // forward_f_code and backward_f_code.
  h.f_code[0][0] = get(stream, 4);
  h.f_code[0][1] = get(stream, 4);
  h.f_code[1][0] = get(stream, 4);
  h.f_code[1][1] = get(stream, 4);
  h.intra_dc_precision = get(stream, 2);
  h.picture_structure = get(stream, 2);
  h.top_field_first = get(stream, 1);
  h.frame_pred_frame_dct = get(stream, 1);
  h.concealment_motion_vectors = get(stream, 1);
  h.q_scale_type = get(stream, 1);
  h.intra_vlc_format = get(stream, 1);
  h.alternate_scan = get(stream, 1);
  h.repeat_first_field = get(stream, 1);
  h.chroma_420_type = get(stream, 1);
  h.progressive_frame = get(stream, 1);
  h.composite_display_flag = get(stream, 1);
  // Without the flag, the composite fields keep the 0 left by the memset.
  if (h.composite_display_flag) {
    h.v_axis = get(stream, 1);
    h.field_sequence = get(stream, 3);
    h.sub_carrier = get(stream, 1);
    h.burst_amplitude = get(stream, 7);
    h.sub_carrier_phase = get(stream, 8);
  }
}

void parseQuantMatrixExtension(MPEG_BIT_STREAM& stream, MPEG_PICTURE_HEADER& h) {
  h.hasQuantMatrixExtension = 1;
  // Each of the 4 slots has a flag bit, and its 64 entries follow only when the flag is set.
  for (int slot = 0; slot < 4; ++slot) {
    h.loadQuantMatrix[slot] = get(stream, 1);
    if (h.loadQuantMatrix[slot]) readMatrix(stream, h.quantMatrix[slot]);
  }
}

void parsePictureDisplayExtension(MPEG_BIT_STREAM& stream, int progressiveSequence, MPEG_PICTURE_HEADER& h) {
  h.hasDisplayExtension = 1;
  // The count depends on picture_structure and repeat_first_field. Those come from a coding
  // extension read earlier, or else from the frame-picture default, so a coding extension that
  // comes after this one is not seen.
  int offsets = 2;
  if (progressiveSequence || h.picture_structure != kFramePicture) {
    offsets = 1;
  } else if (h.repeat_first_field) {
    offsets = 3;
  }
  for (int i = 0; i < offsets; ++i) {
    // The 16 bits are signed: 0xFFF0 reads as -16.
    h.frame_centre_horizontal_offset[i] = static_cast<std::int16_t>(get(stream, 16));
    bitsSkip(stream, 1);  // marker
    h.frame_centre_vertical_offset[i] = static_cast<std::int16_t>(get(stream, 16));
    bitsSkip(stream, 1);  // marker
  }
}

void parseSpatialScalableExtension(MPEG_BIT_STREAM& stream, MPEG_PICTURE_HEADER& h) {
  h.hasSpatialScalableExtension = 1;
  h.lower_layer_temporal_reference = get(stream, 10);
  bitsSkip(stream, 1);  // marker
  h.lower_layer_horizontal_offset = get(stream, 15);
  bitsSkip(stream, 1);  // marker
  h.lower_layer_vertical_offset = get(stream, 15);
  h.spatial_temporal_weight_code_table_index = get(stream, 2);
  h.lower_layer_progressive_frame = get(stream, 1);
  h.lower_layer_deinterlaced_field_select = get(stream, 1);
}

// roundUp(1080, 16) and roundUp(1080, 32) both give 1088, and roundUp(720, 32) gives 736.
int roundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

MpegFrameRate mpegFrameRate(int frameRateCode) {
  static constexpr MpegFrameRate kRates[16] = {{0, 1},  {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                               {50, 1}, {60000, 1001}, {60, 1}, {0, 1},  {0, 1},        {0, 1},
                                               {0, 1},  {0, 1},        {0, 1},  {0, 1}};
  // Masking keeps any code inside the table. Codes 0 and 9 to 15 give 0/1.
  return kRates[frameRateCode & 15];
}

double mpegPixelAspect(int aspectRatioCode) {
  // The pixel's height over its width, by code 1 to 14.
  static constexpr double kHeightOverWidth[16] = {1.0,    1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                                  0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 1.0};
  // Codes 0 and 15 give 1.0. Code 3 gives 1 / 0.7031, about 1.422.
  return 1.0 / kHeightOverWidth[aspectRatioCode & 15];
}

int parseSequenceHeader(MPEG_BIT_STREAM& stream, MPEG_SEQUENCE_HEADER& h) {
  // Cleared first, so absent extensions leave their flags and fields at 0.
  std::memset(&h, 0, sizeof h);
  h.horizontal_size = get(stream, 12);
  h.vertical_size = get(stream, 12);
  h.aspect_ratio_information = get(stream, 4);
  h.frame_rate_code = get(stream, 4);
  h.bit_rate_value = get(stream, 18);
  bitsSkip(stream, 1);  // marker
  h.vbv_buffer_size = get(stream, 10);
  h.constrained_parameters_flag = get(stream, 1);
  h.load_intra_quantiser_matrix = get(stream, 1);
  if (h.load_intra_quantiser_matrix) readMatrix(stream, h.intra_quantiser_matrix);
  h.load_non_intra_quantiser_matrix = get(stream, 1);
  if (h.load_non_intra_quantiser_matrix) readMatrix(stream, h.non_intra_quantiser_matrix);
  // MPEG-1 defaults, replaced by a sequence extension.
  h.progressive_sequence = 1;
  h.chroma_format = 1;
  // User data is not skipped here, so user data after the sequence header ends the extension loop.
  for (int id = nextExtension(stream, false); id >= 0; id = nextExtension(stream, false)) {
    if (id == kSequenceExtension) {
      parseSequenceExtension(stream, h);
    } else if (id == kSequenceDisplayExtension) {
      parseSequenceDisplayExtension(stream, h);
    } else if (id == kSequenceScalableExtension) {
      parseSequenceScalableExtension(stream, h);
    }
  }
  h.codedWidth = roundUp(h.horizontal_size, 16);
  // Interlaced MPEG-2 sequences round to 32 rows: a height of 720 gives 736, against 720 when
  // progressive.
  h.codedHeight = roundUp(h.vertical_size, h.hasSequenceExtension && !h.progressive_sequence ? 32 : 16);
  // Only the stated sizes are checked, and the coded sizes are set either way. A zero dimension
  // gives 0.
  const bool sane = h.horizontal_size > 0 && h.horizontal_size <= kMaxPictureSize && h.vertical_size > 0 &&
                    h.vertical_size <= kMaxPictureSize;
  return sane ? 1 : 0;
}

void parseGopHeader(MPEG_BIT_STREAM& stream, MPEG_GOP_HEADER& h) {
  // The GOP header is a fixed run of fields, and no extensions are read after it.
  h.timeCode.drop_frame_flag = get(stream, 1);
  h.timeCode.hours = get(stream, 5);
  h.timeCode.minutes = get(stream, 6);
  h.timeCode.marker = get(stream, 1);
  h.timeCode.seconds = get(stream, 6);
  h.timeCode.pictures = get(stream, 6);
  h.closed_gop = get(stream, 1);
  h.broken_link = get(stream, 1);
}

void parsePictureHeader(MPEG_BIT_STREAM& stream, int progressiveSequence, MPEG_PICTURE_HEADER& h) {
  std::memset(&h, 0, sizeof h);
  h.temporal_reference = get(stream, 10);
  h.picture_coding_type = get(stream, 3);
  h.vbv_delay = get(stream, 16);
  if (h.picture_coding_type == kPictureTypeP || h.picture_coding_type == kPictureTypeB) {
    h.full_pel_forward_vector = get(stream, 1);
    h.forward_f_code = get(stream, 3);
  }
  if (h.picture_coding_type == kPictureTypeB) {
    h.full_pel_backward_vector = get(stream, 1);
    h.backward_f_code = get(stream, 3);
  }
  while (get(stream, 1)) bitsSkip(stream, 8);  // extra_information_picture
  // MPEG-1 defaults, replaced by a picture coding extension.
  h.picture_structure = kFramePicture;
  // An MPEG-1 picture has one code per direction, copied to both components of its row.
  h.f_code[0][0] = h.f_code[0][1] = h.forward_f_code;
  h.f_code[1][0] = h.f_code[1][1] = h.backward_f_code;
  h.progressive_frame = 1;
  // User data between picture extensions is skipped, so it does not end the loop.
  for (int id = nextExtension(stream, true); id >= 0; id = nextExtension(stream, true)) {
    if (id == kQuantMatrixExtension) {
      parseQuantMatrixExtension(stream, h);
    } else if (id == kPictureDisplayExtension) {
      parsePictureDisplayExtension(stream, progressiveSequence, h);
    } else if (id == kPictureCodingExtension) {
      parsePictureCodingExtension(stream, h);
    } else if (id == kPictureSpatialScalableExtension) {
      parseSpatialScalableExtension(stream, h);
    }
  }
}

}  // namespace reelpack
