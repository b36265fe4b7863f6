// Validates glTF 2.0 files with Khronos' glTF-Validator (the npm package
// gltf-validator) and prints a readable report: per file the issue counts,
// a few figures of the asset, and every issue with its severity, code,
// JSON pointer (or byte offset) and message.
//
//   node validate_gltf.mjs VALIDATOR_PREFIX PATH...
//
// VALIDATOR_PREFIX is the folder that `npm install --prefix` installed the
// package into. A PATH is a .glb or .gltf file, or a folder, in which every
// .glb and .gltf file (in any case, in subfolders too) is validated; a
// folder that holds none is a failure. A .glb is read as binary glTF and a
// .gltf as JSON, whatever the first byte says. The side files of a .gltf
// (buffers, images) are read from its folder, their URIs percent-decoded.
//
// Exit status: 0 when no file has an error or a warning (infos and hints
// are listed and pass); 1 when one has, cannot be read or is not glTF at
// all; 2 for a wrong command line or a validator that cannot be loaded.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const SEVERITIES = ['error', 'warning', 'info', 'hint'];

function count(number, noun, plural = `${noun}s`) {
  return `${number} ${number === 1 ? noun : plural}`;
}

function gltf_files_in(folder) {
  const found = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const entry_path = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...gltf_files_in(entry_path));
    else if (/\.(glb|gltf)$/i.test(entry.name)) found.push(entry_path);
  }
  return found.sort();
}

function first_line(text) {
  return String(text).split('\n')[0];
}

// A buffer or image that a .gltf names, beside it. Being async, a URI that
// does not decode rejects (an IO_ERROR in the report) rather than throwing.
async function read_side_file(asset_path, uri) {
  const bytes = await fs.promises.readFile(path.resolve(path.dirname(asset_path), decodeURIComponent(uri)));
  return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function describe_asset(info) {
  if (!info) return '';
  const parts = [];
  if ('animationCount' in info) parts.push(count(info.animationCount, 'animation'));
  if ('materialCount' in info) parts.push(count(info.materialCount, 'material'));
  if ('drawCallCount' in info) parts.push(count(info.drawCallCount, 'draw call'));
  if ('totalVertexCount' in info) parts.push(count(info.totalVertexCount, 'vertex', 'vertices'));
  if ('totalTriangleCount' in info) parts.push(count(info.totalTriangleCount, 'triangle'));
  if (info.hasSkins) parts.push('skinned');
  if (info.hasTextures) parts.push('textured');
  return parts.length ? `; ${parts.join(', ')}` : '';
}

// Returns true when the file passes.
async function validate_file(validator, asset_path) {
  let bytes;
  try {
    bytes = new Uint8Array(fs.readFileSync(asset_path));
  } catch (error) {
    console.log(`FAIL ${asset_path}: cannot be read (${first_line(error.message)})`);
    return false;
  }
  let report;
  try {
    report = await validator.validateBytes(bytes, {
      uri: path.basename(asset_path),
      format: /\.glb$/i.test(asset_path) ? 'glb' : 'gltf',
      maxIssues: 0,  // every issue
      writeTimestamp: false,
      externalResourceFunction: (uri) => read_side_file(asset_path, uri),
    });
  } catch (reason) {
    console.log(`FAIL ${asset_path}: the validator refuses it (${reason})`);
    return false;
  }
  const issues = report.issues;
  const passes = issues.numErrors === 0 && issues.numWarnings === 0;
  console.log(`${passes ? 'ok  ' : 'FAIL'} ${asset_path}: ${count(issues.numErrors, 'error')}, ` +
              `${count(issues.numWarnings, 'warning')}, ${count(issues.numInfos, 'info')}, ` +
              `${count(issues.numHints, 'hint')}${describe_asset(report.info)}`);
  for (const message of issues.messages) {
    let where = `byte ${message.offset}`;
    if ('pointer' in message) where = message.pointer === '' ? '(the whole file)' : message.pointer;
    console.log(`     ${SEVERITIES[message.severity] ?? message.severity} ${message.code} ${where}: ${message.message}`);
  }
  return passes;
}

async function main(argv) {
  if (argv.length < 2) {
    console.error('usage: node validate_gltf.mjs VALIDATOR_PREFIX PATH...');
    return 2;
  }
  const [prefix, ...paths] = argv;
  let validator;
  try {
    validator = createRequire(path.resolve(prefix, 'package.json'))('gltf-validator');
  } catch (error) {
    console.error(`gltf-validator cannot be loaded from ${prefix} (${first_line(error.message)})`);
    return 2;
  }
  console.log(`glTF-Validator ${validator.version()}`);
  let passed = 0;
  let failed = 0;
  for (const given of paths) {
    let assets = [given];
    if (fs.existsSync(given) && fs.statSync(given).isDirectory()) {
      assets = gltf_files_in(given);
      if (assets.length === 0) {
        console.log(`FAIL ${given}: the folder holds no .glb or .gltf file`);
        failed += 1;
      }
    }
    for (const asset_path of assets) {
      if (await validate_file(validator, asset_path)) passed += 1;
      else failed += 1;
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

process.exitCode = await main(process.argv.slice(2));
