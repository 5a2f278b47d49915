'use strict';
// Writes a brotli (.br) and a gzip (.gz) copy beside each file of the built page that a browser
// downloads, so a server sends the small copy to a browser that accepts it (web/serve.js does)
// without compressing on every request. A copy newer than its file is kept as it is.
//   node web/precompress.js SITE

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const kinds = new Set(['.html', '.js', '.wasm', '.data']);
// Brotli's top quality takes half a minute over the module for some 13 % less: 9 keeps the
// link step short.
const kBrotliQuality = 9;

const encoders = {
  '.br': data => zlib.brotliCompressSync(data, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: kBrotliQuality,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
  } }),
  '.gz': data => zlib.gzipSync(data, { level: 9 }),
};

function precompress(site) {
  const written = [];
  for (const name of fs.readdirSync(site)) {
    const file = path.join(site, name);
    if (!kinds.has(path.extname(name)) || !fs.statSync(file).isFile()) continue;
    const mtime = fs.statSync(file).mtimeMs;
    let data = null;
    for (const [suffix, encode] of Object.entries(encoders)) {
      const copy = file + suffix;
      if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= mtime) continue;
      data = data || fs.readFileSync(file);
      // written aside and renamed, so a server never sends half a copy
      fs.writeFileSync(copy + '.partial', encode(data));
      fs.renameSync(copy + '.partial', copy);
      written.push(copy);
    }
  }
  return written;
}

module.exports = { precompress };

if (require.main === module) {
  const site = process.argv[2];
  if (!site || !fs.existsSync(site) || !fs.statSync(site).isDirectory()) {
    console.error(`precompress: usage: node web/precompress.js SITE (${site || 'no folder'} is not a folder)`);
    process.exit(2);
  }
  precompress(site);
}
