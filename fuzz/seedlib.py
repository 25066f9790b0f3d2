"""Pieces shared by the seed generators in this folder."""


def lzw_literal_stream(pixels, clear_every=None):
    """GIF image data for 8-bit pixels: minimum code size 8, then 9-bit
    literal codes (a clear code first and every clear_every pixels, an end
    code last) in sub-blocks, then the terminator."""
    codes = []
    for i, p in enumerate(pixels):
        if i == 0 or (clear_every and i % clear_every == 0):
            codes.append(256)
        codes.append(p)
    if not codes:
        codes.append(256)
    codes.append(257)
    acc = bits = 0
    data = bytearray()
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        data.append(acc & 0xFF)
    stream = bytearray([8])
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        stream += bytes([len(chunk)]) + chunk
    return bytes(stream + b"\0")
