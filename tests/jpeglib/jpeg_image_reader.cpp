/*
 * Wraps the library's property record for the tests. The constructor initialises the record and
 * can install one processor class's kernel table. Parameters points the record at a stream and
 * runs the info read, which fills in jpegWidth, jpegHeight and jpegChannels. Read points the
 * record at a picture the test owns and runs an image read. ReadOurs chains the two, sizing the
 * picture from what Parameters found.
 */
#include "tests/jpeglib/jpeg_image_reader.h"

ImageReader::ImageReader(int processorClass) {
  jpegInit(&props);
  // A negative class keeps the table that jpegInit installed.
  if (processorClass >= 0) jpegFillProcessorTable(props.work->table, processorClass);
}

ImageReader::~ImageReader() { jpegFree(&props); }

JPEG_STATUS ImageReader::Parameters(std::vector<std::uint8_t>& stream) {
  // The record keeps a pointer into the caller's vector, so the stream must stay alive and
  // unresized until the read is done.
  props.jpegBuffer = stream.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
  return jpegRead(&props, JPEG_READ_INFO_BUFFER);
}

JPEG_STATUS ImageReader::Read(std::vector<std::uint8_t>& stream, int mode, Picture& picture, int color, int channels,
                              bool clear) {
  picture.channels = channels;
  // The 0xA5 fill shows which bytes a read left unwritten. With no row padding, rows are packed
  // tightly.
  if (clear) picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height * channels, 0xA5);
  props.imagePixels = picture.pixels.data();
  props.imageWidth = picture.width;
  props.imageHeight = picture.height;
  props.imageChannels = channels;
  props.imageColor = color;
  props.imageRowPadding = 0;
  props.jpegBuffer = stream.data();
  props.jpegBufferSize = static_cast<std::uint32_t>(stream.size());
  return jpegRead(&props, mode);
}

// Mode 18 and above maps to an eighth, 16 and 17 to a quarter, 14 and 15 to a half, and anything
// lower to full size.
int ScaleOf(int mode) { return mode >= 18 ? 8 : mode >= 16 ? 4 : mode >= 14 ? 2 : 1; }

// Takes the stream by value so the record points at its own copy. If the parameter read fails, it
// returns an empty picture with that status.
Picture ReadOurs(std::vector<std::uint8_t> stream, int mode, int processorClass, JPEG_STATUS& status) {
  ImageReader reader(processorClass);
  Picture picture;
  status = reader.Parameters(stream);
  if (status != JPEG_SUCCESS) return picture;
  const int scale = ScaleOf(mode);
  picture.width = (reader.props.jpegWidth + scale - 1) / scale;
  picture.height = (reader.props.jpegHeight + scale - 1) / scale;
  const bool grey = reader.props.jpegChannels == 1;
  status = reader.Read(stream, mode, picture, grey ? JPEG_COLOR_GRAY : JPEG_COLOR_RGB, grey ? 1 : 3);
  return picture;
}
