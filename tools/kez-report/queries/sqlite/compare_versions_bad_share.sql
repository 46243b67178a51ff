-- Version A against version B: the share of bad calls.
-- Percentiles are nearest rank: of n values in ascending order, the one at
-- rank ceil(n * p / 100); NULL (not measured) is left out.
-- Measures:
--   connect: audio connected after (ms), column audio_connected_after_ms
--   audio_loss: audio send loss over 10% (% of samples), column audio_send_loss_over_10_pct_pct
--   jitter: audio send jitter over 100 ms (% of samples), column audio_send_jitter_over_100_ms_pct
--   frame_rate: video receive frame rate at most 5 fps (% of samples), column video_receive_frame_rate_at_most_5_fps_pct
--   bit_rate: mean actual video receive bit rate (kbps), column mean_actual_video_receive_bit_rate_kbps
-- The two versions: version_a and version_b (sqlite: bound parameters; psql: -v
-- version_a=...; clickhouse: replace {version_a} and {version_b} in the text, with
-- every ' and \ of a version written \' and \\, as it stands inside quotes).
SELECT client_version, count(*) AS calls, sum(is_bad) AS bad_calls, 100.0 * sum(is_bad) / count(*) AS bad_pct
FROM (
  SELECT client_version, CASE WHEN (COALESCE(mean_video_receive_loss_pct, 0) > 5 OR COALESCE(mean_video_send_loss_pct, 0) > 5 OR COALESCE(audio_send_loss_over_10_pct_pct, 0) > 10 OR COALESCE(audio_send_jitter_over_100_ms_pct, 0) > 10 OR COALESCE(video_receive_jitter_over_100_ms_pct, 0) > 10 OR COALESCE(video_send_jitter_over_100_ms_pct, 0) > 10 OR COALESCE(audio_connected_after_ms, 0) > 3000 OR COALESCE(audio_error_bits, 0) <> 0 OR COALESCE(video_error_bits, 0) <> 0) THEN 1 ELSE 0 END AS is_bad
  FROM calls WHERE verdict <> 'no data' AND client_version IN (:version_a, :version_b)
) AS c
GROUP BY client_version
ORDER BY client_version;
