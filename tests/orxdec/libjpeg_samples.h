// libjpeg as the reference inverse DCT: blocks of coefficients (natural
// order) written into a grey JPEG with jpeg_write_coefficients, all
// quantisation steps 1, and decoded with JDCT_ISLOW.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// A grid of bw x bh blocks (row by row) decoded at 8 / denom samples a
// block side; the samples row by row.
inline std::vector<uint8_t> LibjpegGreySamples(const std::vector<std::vector<int16_t>> &blocks, unsigned bw, unsigned bh,
                                               unsigned denom = 1) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 8 * bw;
  c.image_height = 8 * bh;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  unsigned int ones[64];
  for (auto &q : ones) q = 1;
  jpeg_add_quant_table(&c, 0, ones, 100, TRUE);
  c.optimize_coding = TRUE;
  jvirt_barray_ptr arrays[1];
  arrays[0] = (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, bw, bh, 1);
  jpeg_write_coefficients(&c, arrays);
  for (unsigned by = 0; by < bh; ++by) {
    JBLOCKARRAY rows = (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), arrays[0], by, 1, TRUE);
    for (unsigned b = 0; b < bw; ++b)
      for (int k = 0; k < 64; ++k) rows[0][b][k] = blocks[by * bw + b][k];
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);

  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, mem, size);
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  d.scale_num = 1;
  d.scale_denom = denom;
  jpeg_start_decompress(&d);
  const unsigned side = 8 / denom;
  std::vector<uint8_t> px(side * side * bw * bh);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = px.data() + d.output_scanline * side * bw;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::free(mem);
  return px;
}
