/* A table-driven CRC-32: shifts, masks and a short loop of constant length. */
static unsigned long table[256];

static unsigned long Checksum(const char* text)
{
  unsigned long crc = 0xffffffff;
  while (*text) crc = table[(crc ^ *text++) & 0xff] ^ (crc >> 8);
  return ~crc;
}

int main(void)
{
  int i, bit;
  for (i = 0; i < 256; i++) {
    unsigned long entry = i;
    for (bit = 0; bit < 8; bit++) entry = entry & 1 ? 0xedb88320 ^ (entry >> 1) : entry >> 1;
    table[i] = entry;
  }
  for (i = 0; i < 2000; i++)
    if (Checksum("123456789") != 0xcbf43926) return 1;
  return 0;
}
