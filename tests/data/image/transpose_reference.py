# Pillow's transposes of raw pixel files, an independent check of the
# image rotations and mirrors.
# Usage: transpose_reference.py MODE WIDTH HEIGHT IN OUT_PREFIX
# Writes OUT_PREFIX.<name> for each transpose below, as raw bytes.
import sys

from PIL import Image

TRANSPOSES = {
    "rotate_270": Image.Transpose.ROTATE_270,
    "rotate_90": Image.Transpose.ROTATE_90,
    "rotate_180": Image.Transpose.ROTATE_180,
    "flip_left_right": Image.Transpose.FLIP_LEFT_RIGHT,
    "flip_top_bottom": Image.Transpose.FLIP_TOP_BOTTOM,
}

mode, width, height, source, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
with open(source, "rb") as f:
    image = Image.frombytes(mode, (width, height), f.read())
for name, method in TRANSPOSES.items():
    with open(prefix + "." + name, "wb") as f:
        f.write(image.transpose(method).tobytes())
