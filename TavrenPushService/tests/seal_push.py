#!/usr/bin/python3
"""Seals a push the way a board does, for the push service's tests.

    seal_push.py KEY_BASE64 PLAINTEXT [MODE]

Prints standard Base64 of nonce(12) + ciphertext + tag(16): IETF ChaCha20-Poly1305 without associated
data, under a random nonce.  MODE changes the box after sealing: "flip-tag" flips a bit of the last tag
byte, "short" keeps only the first 27 bytes.
"""
import base64
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305


def main():
    key = base64.b64decode(sys.argv[1], validate=True)
    plaintext = sys.argv[2].encode("utf-8")
    mode = sys.argv[3] if len(sys.argv) > 3 else ""
    nonce = os.urandom(12)
    box = bytearray(nonce + ChaCha20Poly1305(key).encrypt(nonce, plaintext, None))
    if mode == "flip-tag":
        box[-1] ^= 0x01
    elif mode == "short":
        box = box[:27]
    print(base64.b64encode(bytes(box)).decode("ascii"))


if __name__ == "__main__":
    main()
