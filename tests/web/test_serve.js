'use strict';
// The page's server hands a browser the precompressed copy it accepts, and never a stale one.
//   node tests/web/test_serve.js

const assert = require('assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { serve, acceptedEncodings } = require('../../web/serve');
const { precompress } = require('../../web/precompress');

function get(port, name, acceptEncoding) {
  return new Promise((resolve, reject) => {
    const headers = acceptEncoding === undefined ? {} : { 'Accept-Encoding': acceptEncoding };
    http.get({ host: '127.0.0.1', port, path: name, headers }, res => {
      const chunks = [];
      res.on('data', c => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', e => reject(new Error(`GET ${name} (Accept-Encoding: ${acceptEncoding}): ${e.message}`)));
  });
}

function decoded(r) {
  const encoding = r.headers['content-encoding'];
  if (encoding === 'br') return zlib.brotliDecompressSync(r.body);
  if (encoding === 'gzip') return zlib.gunzipSync(r.body);
  assert.strictEqual(encoding, undefined, `unexpected Content-Encoding ${encoding}`);
  return r.body;
}

async function main() {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'bendshot-serve-'));
  let server;
  try {
    // compressible, and big enough that a copy is much smaller than the file
    const wasm = Buffer.from('bendshot module '.repeat(4096));
    fs.writeFileSync(path.join(site, 'bendshot.wasm'), wasm);
    fs.writeFileSync(path.join(site, 'notes.txt'), 'not a part of the page');
    const written = precompress(site).map(f => path.basename(f)).sort();
    assert.deepStrictEqual(written, ['bendshot.wasm.br', 'bendshot.wasm.gz'], 'only the page\'s kinds of file get copies');
    assert.deepStrictEqual(precompress(site), [], 'copies newer than their file are kept');

    server = await serve(site, 0);
    const port = server.address().port;
    const cases = [
      // Accept-Encoding                 what is sent
      ['gzip, deflate, br',              'br'],
      ['gzip',                           'gzip'],
      ['br;q=0, gzip;q=0.5',             'gzip'],
      ['BR',                             'br'],
      ['identity',                       undefined],
      [undefined,                        undefined],
      ['br;q=0, gzip;q=0',               undefined],
    ];
    for (const [accept, want] of cases) {
      const r = await get(port, '/bendshot.wasm', accept);
      assert.strictEqual(r.status, 200, accept);
      assert.strictEqual(r.headers['content-encoding'], want, `Accept-Encoding: ${accept}`);
      assert.strictEqual(r.headers['content-type'], 'application/wasm', 'the copy keeps its file\'s type');
      assert.strictEqual(r.headers.vary, 'Accept-Encoding');
      assert.strictEqual(Number(r.headers['content-length']), r.body.length);
      assert.ok(decoded(r).equals(wasm), `Accept-Encoding: ${accept}: the body is the file`);
      if (want) assert.ok(r.body.length < wasm.length / 10, `${want} copy sent, not the file`);
    }

    // A rebuilt module whose copies are not written yet: the new file, never the old copy.
    const rebuilt = Buffer.from('the rebuilt module '.repeat(4096));
    fs.writeFileSync(path.join(site, 'bendshot.wasm'), rebuilt);
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(path.join(site, 'bendshot.wasm'), later, later);
    const stale = await get(port, '/bendshot.wasm', 'gzip, br');
    assert.strictEqual(stale.headers['content-encoding'], undefined, 'a stale copy is not sent');
    assert.ok(stale.body.equals(rebuilt));

    // A file that grows while it is sent (the build writing it again): the answer stops at the
    // length it announced, and the next answer on the same connection still reads as one.
    const big = path.join(site, 'bendshot.data');
    fs.writeFileSync(big, Buffer.alloc(1 << 20, 7));
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const grown = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/bendshot.data', agent }, res => {
        let got = 0, appended = false;
        res.on('data', c => {
          got += c.length;
          if (!appended) {
            appended = true;
            fs.appendFileSync(big, Buffer.alloc(1 << 16, 9));
          }
        });
        res.on('end', () => resolve({ got, length: Number(res.headers['content-length']) }));
      }).on('error', reject);
    });
    assert.deepStrictEqual(grown, { got: 1 << 20, length: 1 << 20 });
    const next = await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/notes.txt', agent }, res => {
        let body = '';
        res.on('data', c => { body += c; });
        res.on('end', () => resolve(body));
      }).on('error', e => reject(new Error('the answer after a grown file: ' + e.message)));
    });
    assert.strictEqual(next, 'not a part of the page');
    agent.destroy();

    // Asking for a compressed copy is no way out of the folder.
    assert.strictEqual((await get(port, '/%2e%2e/%2e%2e/etc/passwd', 'br, gzip')).status, 404);

    assert.deepStrictEqual([...acceptedEncodings(' gzip ; q=1 ,br;q=0.0, *;q=0')], ['gzip']);
  } finally {
    if (server) server.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
}

main().then(() => console.log('test_serve: ok'), e => {
  console.error('test_serve: FAILED: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
