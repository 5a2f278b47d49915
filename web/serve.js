'use strict';
// Serves the built page (build/web/site) over HTTP on this machine, for a person's browser
// (make web-serve) and for the browser check. Only files under the folder are served; a file's
// precompressed copy beside it (.br, .gz) goes to a browser that accepts that encoding.
//   node web/serve.js [FOLDER] [PORT]    (defaults: build/web/site, 8080; port 0 picks a free one)

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  // the browser compiles WebAssembly while it downloads only when it is told what it is
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};

// The encodings a browser names in Accept-Encoding ("gzip, deflate, br", with ;q= weights), but
// those it refuses with q=0.
function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.toLowerCase().split(';').map(p => p.trim());
    const q = params.find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

// The precompressed copy of `file` (web/precompress.js) the browser accepts, brotli before gzip;
// null when there is none, or the one there is older than the file (a build that has not
// compressed yet) and would send the old game.
function compressedCopy(file, stat, acceptEncoding) {
  const accepted = acceptedEncodings(acceptEncoding);
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!accepted.has(encoding)) continue;
    try {
      const copy = fs.statSync(file + suffix);
      if (copy.isFile() && copy.mtimeMs >= stat.mtimeMs) return { file: file + suffix, size: copy.size, encoding };
    } catch (e) {
      // no copy in this encoding (or one that cannot be read): the next, or the file itself
    }
  }
  return null;
}

function serve(folder, port, host = '127.0.0.1') {
  const root = fs.realpathSync(folder);
  const server = http.createServer((req, res) => {
    const fail = (code, text) => { res.writeHead(code, { 'Content-Type': 'text/plain' }); res.end(text + '\n'); };
    if (req.method !== 'GET' && req.method !== 'HEAD') return fail(405, 'only GET and HEAD');
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      return fail(400, 'bad address');
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) return fail(404, 'not found');
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile()) return fail(404, 'not found');
      const sent = compressedCopy(file, stat, req.headers['accept-encoding']);
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Content-Length': sent ? sent.size : stat.size,
                        // a rebuilt game must never meet an old copy of its other half from a cache
                        'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
      if (sent) headers['Content-Encoding'] = sent.encoding;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') return res.end();
      // no more than the length announced: a file the build rewrites meanwhile may have grown,
      // and bytes past it would reach the browser as the start of its next answer
      const size = headers['Content-Length'];
      if (size === 0) return res.end();
      fs.createReadStream(sent ? sent.file : file, { start: 0, end: size - 1 })
        .on('error', () => res.destroy()).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve, acceptedEncodings };

if (require.main === module) {
  const folder = process.argv[2] || 'build/web/site';
  const port = Number(process.argv[3] || 8080);
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`web-serve: ${folder}/index.html is not there: build the page first (make web)`);
    process.exit(1);
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`web-serve: ${process.argv[3]} is not a port number`);
    process.exit(2);
  }
  serve(folder, port).then(server => {
    console.log(`web-serve: Bendshot on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  }, err => {
    console.error(`web-serve: cannot listen on port ${port}: ${err.message}`);
    process.exit(1);
  });
}
