#!/bin/sh
# Regenerates the BMP reader fixtures and their references with ImageMagick
# 6 (Debian's imagemagick-6.q16). Each *.ref.ppm is ImageMagick's own decoding
# of the bitmap beside it; the reader tests compare ours with it pixel by pixel.
# src.ppm (13 x 7, 5 colours) and src8.ppm (16 x 5, 40 colours) are the inputs.
set -e
cd "$(dirname "$0")"
IM=convert-im6.q16
$IM src.ppm -type TrueColor BMP3:v24.bmp
$IM src8.ppm -type Palette -compress None BMP3:p8.bmp
$IM src8.ppm -type Palette -compress RLE BMP3:rle8.bmp
$IM src.ppm -type Palette BMP3:p4.bmp
$IM src.ppm -colors 2 -type Palette BMP3:p1.bmp
$IM src.ppm -define bmp:subtype=RGB565 BMP:b565.bmp
$IM src.ppm -define bmp:subtype=RGB555 BMP:b555.bmp
$IM src.ppm -alpha set -define bmp:format=bmp4 BMP:argb32.bmp
$IM src.ppm BMP2:core.bmp
$IM src.ppm -type Palette BMP2:core4.bmp
$IM src.ppm -type TrueColor BMP:v5.bmp
for f in *.bmp; do $IM "$f" -depth 8 "${f%.bmp}.ref.ppm"; done
# JPEG fixtures: colour, grayscale, CMYK and progressive, with references.
$IM -size 48x32 gradient:'#FF8000'-'#0040C0' -quality 92 grad.jpg
$IM grad.jpg -colorspace Gray -quality 92 gray.jpg
$IM grad.jpg -colorspace CMYK -quality 92 cmyk.jpg
$IM grad.jpg -interlace Plane -quality 92 prog.jpg
for f in grad gray cmyk prog; do $IM "$f.jpg" -depth 8 "$f.ref.ppm"; done
