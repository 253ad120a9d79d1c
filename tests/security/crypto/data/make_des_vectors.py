#!/usr/bin/python3
"""Writes des_vectors.txt: DES-ECB known answers computed by the openssl
command (an implementation independent of ours). One line per vector:
key plaintext ciphertext, in hexadecimal."""
import os
import random
import subprocess
import sys

def des_ecb(key: bytes, block: bytes) -> bytes:
    out = subprocess.run(
        ["openssl", "enc", "-des-ecb", "-nopad", "-K", key.hex(),
         "-provider", "legacy", "-provider", "default"],
        input=block, capture_output=True, check=True)
    return out.stdout

def main() -> None:
    rng = random.Random(20261218)
    lines = ["# key plaintext ciphertext (DES-ECB, made by make_des_vectors.py)"]
    for _ in range(48):
        key = bytes(rng.randrange(256) for _ in range(8))
        block = bytes(rng.randrange(256) for _ in range(8))
        lines.append(f"{key.hex()} {block.hex()} {des_ecb(key, block).hex()}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "des_vectors.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    sys.exit(main())
