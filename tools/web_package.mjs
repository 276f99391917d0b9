// Makes the web build's folder ready to serve: the book's files under names that carry their
// content's hash (so that a server may let browsers keep them for good and a new build is new
// names), the page and its service worker told those names, and a brotli and a gzip copy beside
// every file that compresses.
//   node tools/web_package.mjs BUILD_DIR WEB_SOURCE_DIR ASSET_DIR
// BUILD_DIR holds the linker's kelmo-book.js, .wasm and .data; WEB_SOURCE_DIR the page's own
// files (index.html, sw.js, the manifest, the icons); ASSET_DIR the book's assets, whose fonts of
// Japanese, Korean and Chinese stay out of the .data package and are fetched by a page that
// reads in one of them. Prints what it wrote and the sizes.
import { createHash } from 'node:crypto';
import { copyFileSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [buildDir, webDir, assetDir] = process.argv.slice(2);
if (!buildDir || !webDir || !assetDir) {
  console.error('usage: node tools/web_package.mjs BUILD_DIR WEB_SOURCE_DIR ASSET_DIR');
  process.exit(2);
}

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);
// A hashed name: kelmo-book.0123456789ab.wasm. The server and the worker know them by this shape.
const hashedName = (name, hash) => `${basename(name, extname(name))}.${hash}${extname(name)}`;

// Names of an earlier build (and their compressed copies) go, so the folder holds one version.
for (const f of readdirSync(buildDir))
  if (/\.[0-9a-f]{12}\.[a-z]+(\.br|\.gz)?$/.test(f) || /\.(br|gz)$/.test(f))
    rmSync(join(buildDir, f));

// The book itself, under hashed names; the page finds them through this map.
const files = {};
for (const name of ['kelmo-book.js', 'kelmo-book.wasm', 'kelmo-book.data']) {
  const bytes = readFileSync(join(buildDir, name));
  files[name] = hashedName(name, hashOf(bytes));
  copyFileSync(join(buildDir, name), join(buildDir, files[name]));
}
// Fetched only where the book shows their language, and kept by the worker once fetched.
const fetchedAlone = [];
for (const family of ['ja', 'ko', 'zh']) {
  const name = `fonts/kelmo-${family}.otf`;
  const bytes = readFileSync(join(assetDir, name));
  files[name] = hashedName(basename(name), hashOf(bytes));
  writeFileSync(join(buildDir, files[name]), bytes);
  fetchedAlone.push(files[name]);
}

// The page's own files, as they are, but for the two that name the book's files.
const pageFiles = readdirSync(webDir).filter((f) => statSync(join(webDir, f)).isFile());
for (const f of pageFiles)
  if (f !== 'index.html' && f !== 'sw.js') copyFileSync(join(webDir, f), join(buildDir, f));
const assetsOfPage = pageFiles.filter((f) => f !== 'sw.js');

const fill = (text, values) => {
  for (const [key, value] of Object.entries(values)) {
    if (!text.includes(key)) throw new Error(`web_package: ${key} is missing from the page`);
    text = text.replaceAll(key, value);
  }
  return text;
};
const page = fill(readFileSync(join(webDir, 'index.html'), 'utf8'), {
  '"@FILES@"': JSON.stringify(files),
  '@BOOK_JS@': files['kelmo-book.js'],
});
writeFileSync(join(buildDir, 'index.html'), page);

// The version is the whole of what the worker keeps: any change of a file is a new version.
const kept = [...assetsOfPage, ...Object.values(files).filter((f) => !fetchedAlone.includes(f))].sort();
const version = hashOf(kept.map((f) => `${f}:${hashOf(readFileSync(join(buildDir, f)))}`).join('\n'));
writeFileSync(join(buildDir, 'sw.js'), fill(readFileSync(join(webDir, 'sw.js'), 'utf8'), {
  '@VERSION@': version,
  '"@KEPT@"': JSON.stringify(['./', ...kept.filter((f) => f !== 'index.html')]),
}));

// Compressed copies, where they are smaller: a server sends the one the browser accepts.
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.otf']);
const rows = [];
for (const f of [...kept, ...fetchedAlone, 'sw.js']) {
  const raw = readFileSync(join(buildDir, f));
  const row = { f, raw: raw.length, br: '', gz: '' };
  if (compressible.has(extname(f))) {
    const br = brotliCompressSync(raw, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
        [constants.BROTLI_PARAM_LGWIN]: 24,
      },
    });
    const gz = gzipSync(raw, { level: 9 });
    if (br.length < raw.length) { writeFileSync(join(buildDir, `${f}.br`), br); row.br = br.length; }
    if (gz.length < raw.length) { writeFileSync(join(buildDir, `${f}.gz`), gz); row.gz = gz.length; }
  }
  rows.push(row);
}
const kb = (n) => (n === '' ? '-' : `${(n / 1024).toFixed(0)} KiB`);
console.log(`web_package: version ${version}`);
for (const r of rows) console.log(`  ${r.f}: ${kb(r.raw)} raw, ${kb(r.br)} brotli, ${kb(r.gz)} gzip`);
